// The main window during a grid and a text conversion of the whole
// full-size tile (bench/data, generated on first use), the preview closed:
// the longest gap between the ticks of a 5 ms timer on the window's thread,
// from the command until the controls are back, the event loop turning as
// the program's does. Each run is reported on its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gui/Main.h"
#include "bench/FullTile.h"
#include "bench/StallMeter.h"
#include "bench/WindowBenchMain.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TileGenerator.h"

namespace {

using namespace orolith;

// The longest stall while start runs a conversion of the full tile into
// output to its end, and the machine's own while the window idles.
void MeasureConversionStall(benchmark::State& state, const std::string& output,
                            const std::function<void(TForm1&, test::ScriptedDialogs&)>& start) {
  DemTileHeader header;
  const std::string dir = bench::FullTile(header);
  test::ScriptedDialogs dialogs;
  bench::StallMeter meter;
  TForm1 form;
  form.show();
  form.OpenTile(QString::fromStdString(dir));
  double stall = 0, idle = 0;
  for (auto _ : state) {
    // The machine's own share: the same meter while the window does nothing.
    state.PauseTiming();
    QElapsedTimer clock;
    clock.start();
    meter.Start();
    bench::TurnEventLoopUntil([&] { return clock.elapsed() >= 200; }, 1000);
    idle = meter.StopMs();
    state.ResumeTiming();
    meter.Start();
    start(form, dialogs);
    if (!bench::TurnEventLoopUntil([&] { return !form.ConversionRunning(); }, 120000)) {
      state.SkipWithError("the conversion did not end");
      return;
    }
    stall = meter.StopMs();
  }
  state.counters["stall_ms"] = stall;
  state.counters["idle_stall_ms"] = idle;
  std::filesystem::remove(output);
  if (!dialogs.Errors().empty()) state.SkipWithError(dialogs.Errors().front().c_str());
}

void BM_GridConversionStall(benchmark::State& state) {
  const std::string grid = bench::DataDir() + "/" + bench::kFullTileName + "-window-bench.grd";
  MeasureConversionStall(state, grid, [&](TForm1& form, test::ScriptedDialogs& dialogs) {
    dialogs.saveAnswers.push_back(grid);
    form.ToGSGrid1Click();
  });
}

// Every row, every column: the most lines the text conversion writes.
void BM_TextConversionStall(benchmark::State& state) {
  const std::string text = bench::DataDir() + "/" + bench::kFullTileName + "-window-bench.txt";
  MeasureConversionStall(state, text, [&](TForm1& form, test::ScriptedDialogs&) {
    form.SaveDialog1FileName = text;
    form.ExportAscii(0, 0);
  });
}
BENCHMARK(BM_TextConversionStall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

// Each repetition converts onto the grid the one before it wrote, as a user
// converting again does.
BENCHMARK(BM_GridConversionStall)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(6)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv) { return orolith::bench::RunWindowBenchmarks(argc, argv); }
