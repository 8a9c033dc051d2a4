// The tile preview of the global 30-arc-second set: 33 tiles in the real
// layout (27 of 4800 x 6000 samples north of 60 S, 6 of 7200 x 3600 south
// of it, 43200 x 21600 samples in all), written with real heights (no
// sparse files) to $OROLITH_BENCH_DATA/GLOBAL30 on first use and read once
// before the runs, so that the file cache is warm.
//
// Timed: from loading the set (its headers) to the first whole-set picture
// on the screen, with the longest stall of the event loop meanwhile. Then a
// tour: the wheel zooms to full resolution at places all over the globe and
// back (F), each view waited for until every chunk it shows is read, with
// the longest stall and the slowest view. The process's peak memory is
// printed at the end; run this benchmark on its own (bench/preview does) so
// that nothing else counts in it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sources/TileSet.h"
#include "app/relief/TileSetRelief.h"
#include "app/gui/TilePreview.h"
#include "bench/StallMeter.h"
#include "bench/WindowBenchMain.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace {

using namespace orolith;
namespace fs = std::filesystem;

constexpr double kStep = 1.0 / 120;

std::string EnsureGlobalSet() {
  const std::string dir = bench::DataDir() + "/GLOBAL30";
  bool whole = true;
  for (const bench::LayoutTile& t : bench::GlobalLayout(kStep)) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(dir + "/" + t.Name + ".dem", ec);
    whole = whole && !ec && size == std::uintmax_t{2} * t.Header.NumRow * t.Header.NumCol &&
            fs::exists(dir + "/" + t.Name + ".hdr", ec);
  }
  if (!whole) {
    std::fprintf(stderr, "writing %s (1.9 GB, once)\n", dir.c_str());
    bench::WriteGlobalSet(dir, kStep, [](int r, int c) { return bench::GeneratedSample(r + 1, c + 1); });
  }
  return dir;
}

// Every byte of the set read once: the warm file cache the figure is for.
void WarmFileCache(const std::string& dir) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
  }
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// Until the view shows every chunk it wants, drawn as the event loop draws
// it: once for whatever arrived since the last time.
bool WaitAllRead(TilePreviewView* view, int ms) {
  const int before = view->Renders();
  return QTest::qWaitFor(
      [&] { return view->HasImage() && view->Renders() > before && view->MissingChunks() == 0; }, ms);
}

void Wheel(TilePreviewView* view, QPointF at, int notches) {
  QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
}

void BM_GlobalSetPreview(benchmark::State& state) {
  const std::string dir = EnsureGlobalSet();
  WarmFileCache(dir);
  // What the program holds before any preview: Qt, the libraries.
  const double before = PeakMegabytes();
  bench::StallMeter meter;
  double firstSeconds = 0, firstStall = 0, tourStall = 0, slowestView = 0;
  std::size_t cacheBytes = 0, cacheBound = 0;
  int views = 0;
  for (auto _ : state) {
    TilePreviewWindow window(nullptr);
    window.resize(1100, 900);
    window.show();
    QCoreApplication::processEvents();
    TilePreviewView* view = window.View();

    meter.Start();
    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
    if (!set || set->Tiles().size() != 33) {
      state.SkipWithError("the set did not load as 33 tiles");
      return;
    }
    window.ShowSet(set);
    if (!QTest::qWaitFor([&] { return view->HasImage() && view->Renders() > 0; }, 60000)) {
      state.SkipWithError("the preview did not appear");
      return;
    }
    firstSeconds = std::max(firstSeconds, clock.nsecsElapsed() / 1e9);
    firstStall = std::max(firstStall, meter.StopMs());

    // Full resolution (a notch is 1.25 times) at places all over the box,
    // and once halfway; F fits the whole set again between them.
    state.PauseTiming();
    meter.Start();
    const QRect area = view->ImageArea();
    for (int place = 0; place < 12; ++place) {
      const QPointF at(area.left() + area.width() * (0.06 + 0.08 * place),
                       area.top() + area.height() * (0.1 + 0.07 * place));
      for (const int notches : {9, 17}) {
        QElapsedTimer one;
        one.start();
        Wheel(view, at, notches);
        if (!WaitAllRead(view, 60000)) {
          state.SkipWithError("a zoomed view did not complete");
          return;
        }
        slowestView = std::max(slowestView, one.nsecsElapsed() / 1e9);
        ++views;
        QTest::keyClick(view, Qt::Key_F);
      }
    }
    tourStall = std::max(tourStall, meter.StopMs());
    cacheBytes = std::max(cacheBytes, view->ShownRelief()->Cache().Bytes());
    cacheBound = view->ShownRelief()->Cache().MaxBytes();
    state.ResumeTiming();
  }
  state.counters["first_picture_s"] = firstSeconds;
  state.counters["stall_first_ms"] = firstStall;
  state.counters["tour_views"] = views;
  state.counters["tour_slowest_view_s"] = slowestView;
  state.counters["stall_tour_ms"] = tourStall;
  state.counters["cache_MB"] = cacheBytes / 1e6;
  state.counters["cache_bound_MB"] = cacheBound / 1e6;
  state.counters["peak_before_MB"] = before;
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_GlobalSetPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One redraw of an 1100 x 900 view of the set, its chunks read beforehand,
// at a zoom of the argument's pixels per sample (in thousandths), panned a
// little each time: what the window's thread does for each frame of a zoom.
void BM_GlobalSetRedraw(benchmark::State& state) {
  const std::string dir = EnsureGlobalSet();
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
  const auto relief = TileSetRelief::Build(set, {});
  TileSetReader reader(set);
  const double scale = state.range(0) / 1000.0;
  ReliefView view;
  view.ScaleX = view.ScaleY = scale;
  view.Width = 1100;
  view.Height = 900;
  RgbImage image;
  std::vector<ChunkKey> missing;
  // Over the Alps, moved by 37 pixels a redraw.
  auto place = [&](int pan) {
    view.OriginX = view.Width / 2.0 - 23880 * scale + (pan % 8) * 37;
    view.OriginY = view.Height / 2.0 - 4920 * scale + (pan % 8) * 37;
  };
  for (int pan = 0; pan < 8; ++pan) {
    place(pan);
    missing.clear();
    relief->Render(view, kNoDataGrey, image, &missing);
    for (const ChunkKey& key : missing) relief->Fetch(reader, key);
  }
  int pan = 0;
  for (auto _ : state) {
    place(pan++);
    missing.clear();
    relief->Render(view, kNoDataGrey, image, &missing);
    benchmark::DoNotOptimize(image.Pixels.data());
  }
  if (!missing.empty()) state.SkipWithError("chunks were missing");
  state.counters["level"] = relief->LevelForView(view);
}
BENCHMARK(BM_GlobalSetRedraw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(25)      // the whole set in 1100 pixels
    ->Arg(200)     // five samples a pixel: chunks of every fourth sample
    ->Arg(1000)    // a sample a pixel
    ->Arg(8000);   // each sample 8 x 8 pixels

}  // namespace

int main(int argc, char** argv) { return orolith::bench::RunWindowBenchmarks(argc, argv); }
