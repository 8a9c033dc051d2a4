// The grid conversion of a full-size tile, as the window's worker runs it:
// the whole tile into a Surfer 6 binary grid in stream mode, the blank grid
// written first, then every sample. The tile and the grid live in
// $OROLITH_BENCH_DATA (default bench/data), generated on first use. The peak
// resident memory of the process is reported beside the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GridExport.h"
#include "support/TileGenerator.h"
#include "platform/Checked.h"

namespace {

void BM_GridExportFullTile(benchmark::State& state) {
  using namespace orolith;
  const std::string dir = bench::EnsureTile(bench::DataDir(), "W140N90");
  DemTileHeader header;
  ReadTileHeader(TileHeaderPath(dir), header);
  // The window as the spin edits give it at the tile's full extent.
  const bench::TileEdges e = bench::FullExtentEdges(header);
  const GridExportJob job = PlanGridExport(header, e.north, e.south, e.west, e.east);
  const std::string output = bench::DataDir() + "/W140N90-out.grd";
  std::atomic<bool> stop{false};
  bool failed = false;
  auto showError = [&](const std::string& text) {
    failed = true;
    state.SkipWithError(text.c_str());
  };

  for (auto _ : state) {
    // A new file each run, as gdal_translate writes in bench/compare-grid.
    state.PauseTiming();
    std::filesystem::remove(output);
    state.ResumeTiming();
    GridFile grid;
    grid.GridName = output;
    TileSampleStore samples;
    ProgressBar progress;
    RunGridExport(grid, job, TileFilePath(dir), samples, &progress, stop, showError);
    if (failed) return;
  }
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["nodes"] = static_cast<double>(job.Cape.NumCol) * job.Cape.NumRow;
  state.counters["grid_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["samples_MB"] = static_cast<double>(std::filesystem::file_size(TileFilePath(dir))) / 1e6;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(output);
}
BENCHMARK(BM_GridExportFullTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
