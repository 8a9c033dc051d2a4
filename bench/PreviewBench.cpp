// The tile preview on the full-size tile (bench/data, generated on first
// use): the whole-tile image computed from the samples in memory, redraws
// from the pyramid while zooming and panning, and the longest stall of the
// window's event loop while the preview computes and while a grid conversion
// of the whole tile runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/gui/Main.h"
#include "app/relief/ReliefImage.h"
#include "sources/TileSamples.h"
#include "app/gui/TilePreview.h"
#include "bench/FullTile.h"
#include "bench/StallMeter.h"
#include "bench/WindowBenchMain.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TileGenerator.h"

namespace {

using namespace orolith;

// The view of the whole tile, 1024 pixels wide.
ReliefView WholeTile1024(const DemTileHeader& h) {
  ReliefView view;
  view.ScaleX = view.ScaleY = 1024.0 / h.NumCol;
  view.Width = 1024;
  view.Height = static_cast<int>(std::lround(h.NumRow * view.ScaleY));
  return view;
}

// Samples already loaded (as the preview's worker holds them after its one
// read of the file); timed: the pyramid built on them and the image of the
// whole tile.
void BM_PreviewImageFromMemory(benchmark::State& state) {
  DemTileHeader h;
  const std::string dir = bench::FullTile(h);
  TileSampleStore samples;
  if (!samples.OpenTileSamples(TileSamplePath(dir))) {
    state.SkipWithError("Can not open file");
    return;
  }
  // The pyramid turns the bytes it is given into its level 0: each round
  // gets them afresh, untimed.
  const std::size_t size = static_cast<std::size_t>(samples.Size());
  std::shared_ptr<std::uint8_t> loaded(new std::uint8_t[size], std::default_delete<std::uint8_t[]>());
  const ReliefView view = WholeTile1024(h);
  RgbImage image;
  std::size_t pyramidBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(loaded.get(), samples.Data(), size);
    state.ResumeTiming();
    const auto relief = ReliefPyramid::Build(h, loaded);
    RenderRelief(*relief, view, kNoDataGrey, image);
    benchmark::DoNotOptimize(image.Pixels.data());
    pyramidBytes = relief->PyramidBytes();
  }
  state.counters["image_w"] = view.Width;
  state.counters["image_h"] = view.Height;
  state.counters["pyramid_MB"] = static_cast<double>(pyramidBytes) / 1e6;
  state.counters["samples_MB"] = static_cast<double>(size) / 1e6;
  samples.CloseTileSamples();
}
BENCHMARK(BM_PreviewImageFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same from the file: the one read of the samples included.
void BM_PreviewImageFromFile(benchmark::State& state) {
  DemTileHeader h;
  const std::string dir = bench::FullTile(h);
  const ReliefView view = WholeTile1024(h);
  RgbImage image;
  for (auto _ : state) {
    const auto relief = LoadReliefPyramid(h, TileSamplePath(dir));
    RenderRelief(*relief, view, kNoDataGrey, image);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
}
BENCHMARK(BM_PreviewImageFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One redraw of a 1024 x 768 view from the pyramid, at a zoom of the
// argument's pixels per sample (in hundredths), panned a little each time.
void BM_PyramidRedraw(benchmark::State& state) {
  DemTileHeader h;
  const std::string dir = bench::FullTile(h);
  const auto relief = LoadReliefPyramid(h, TileSamplePath(dir));
  const double scale = state.range(0) / 100.0;
  ReliefView view;
  view.ScaleX = view.ScaleY = scale;
  view.Width = 1024;
  view.Height = 768;
  RgbImage image;
  int pan = 0;
  for (auto _ : state) {
    // Centred on the tile, moved by 37 pixels a redraw.
    view.OriginX = view.Width / 2.0 - h.NumCol * scale / 2 + (pan % 20) * 37;
    view.OriginY = view.Height / 2.0 - h.NumRow * scale / 2 + (pan % 20) * 37;
    ++pan;
    RenderRelief(*relief, view, kNoDataGrey, image);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
  state.counters["level"] = LevelForView(*relief, view);
}
BENCHMARK(BM_PyramidRedraw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(13)     // the whole tile in 768 pixels of height
    ->Arg(50)     // two samples a pixel
    ->Arg(100)    // one sample a pixel
    ->Arg(400)    // each sample 4 x 4 pixels
    ->Arg(3000);  // each sample 30 x 30 pixels

using bench::StallMeter;

// The main window on the full tile: "Tile preview" opened until its image is
// drawn, then "To GS Grid..." of the whole tile until the controls are back.
void BM_WindowStalls(benchmark::State& state) {
  DemTileHeader h;
  const std::string dir = bench::FullTile(h);
  const std::string grid = bench::DataDir() + "/" + bench::kFullTileName + "-preview-bench.grd";
  test::ScriptedDialogs dialogs;
  StallMeter meter;
  double previewStall = 0, gridStall = 0, previewSeconds = 0;
  for (auto _ : state) {
    TForm1 form;
    form.show();
    form.OpenTile(QString::fromStdString(dir));
    QCoreApplication::processEvents();

    meter.Start();
    QElapsedTimer shown;
    shown.start();
    form.TilePreview1Click();
    TilePreviewWindow* preview = form.Preview();
    preview->resize(1100, 900);
    if (!QTest::qWaitFor([&] { return preview->View()->HasImage() && preview->View()->Renders() > 0; }, 60000)) {
      state.SkipWithError("the preview did not appear");
      return;
    }
    previewSeconds = std::max(previewSeconds, shown.nsecsElapsed() / 1e9);
    previewStall = std::max(previewStall, meter.StopMs());

    dialogs.saveAnswers.push_back(grid);
    meter.Start();
    form.ToGSGrid1Click();
    if (!QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 120000)) {
      state.SkipWithError("the conversion did not end");
      return;
    }
    gridStall = std::max(gridStall, meter.StopMs());
    std::filesystem::remove(grid);
  }
  state.counters["preview_shown_s"] = previewSeconds;
  state.counters["stall_preview_ms"] = previewStall;
  state.counters["stall_grid_ms"] = gridStall;
  if (!dialogs.Errors().empty()) state.SkipWithError(dialogs.Errors().front().c_str());
}
BENCHMARK(BM_WindowStalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return orolith::bench::RunWindowBenchmarks(argc, argv); }
