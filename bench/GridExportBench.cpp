// The grid conversion of a full-size tile, as the window's worker runs it:
// the whole tile into a Surfer 6 binary grid, each node written once into a
// new file beside the output that is then put in its place. The tile and the grid live in
// $OROLITH_BENCH_DATA (default bench/data), generated on first use. The peak
// resident memory of the process is reported beside the time.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "bench/BestOfFive.h"
#include "bench/FullTile.h"
#include "tests/support/TileGenerator.h"

namespace {

void BM_GridExportFullTile(benchmark::State& state) {
  using namespace orolith;
  DemTileHeader header;
  const std::string dir = bench::FullTile(header);
  // The window as the spin edits give it at the tile's full extent.
  const ConversionRequest request{TileSet::SingleTile(header, TileSamplePath(dir)), EdgesForTile(header).Values(),
                                  std::nullopt, {}};
  const GridGeometry grid = PlanConversion(request).Grid;
  const std::string output = bench::DataDir() + "/" + bench::kFullTileName + "-out.grd";
  std::atomic<bool> stop{false};

  for (auto _ : state) {
    // A new file each run: the conversion itself, without the file system's
    // freeing of the one before (bench/compare-grid times whole processes
    // onto the files their runs before left).
    state.PauseTiming();
    std::filesystem::remove(output);
    ::sync();  // no earlier run's writing left to wait for, as bench/timing.sh gives the others
    state.ResumeTiming();
    SurferGridSink sink(output);
    ProgressBar progress;
    const ConversionOutcome outcome = RunConversion(request, sink, &progress, stop);
    if (outcome.Result != ConversionResult::Written) {
      state.SkipWithError(outcome.Errors.empty() ? "failed" : outcome.Errors.front().c_str());
      return;
    }
  }
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["nodes"] = static_cast<double>(grid.ColCount()) * grid.RowCount();
  state.counters["grid_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["samples_MB"] = static_cast<double>(std::filesystem::file_size(TileSamplePath(dir))) / 1e6;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove(output);
}
BENCHMARK(BM_GridExportFullTile)->Apply(orolith::bench::BestOfFive);

}  // namespace

BENCHMARK_MAIN();
