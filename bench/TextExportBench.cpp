// The text conversion of a full-size tile, load included: every column of
// every second row (RowStep 1, ColStep 0), as a user converting a whole tile
// at half the row density would run it. The tile and the output live in
// $OROLITH_BENCH_DATA (default bench/data), generated on first use.
#include <atomic>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/TextSink.h"
#include "bench/BestOfFive.h"
#include "bench/FullTile.h"
#include "platform/NumberFormat.h"
#include "tests/support/TileGenerator.h"

namespace {

void BM_TextExportFullTile(benchmark::State& state) {
  using namespace orolith;
  DemTileHeader header;
  const std::string dir = bench::FullTile(header);
  // The window as the spin edits give it at the tile's full extent.
  const std::string output = bench::DataDir() + "/" + bench::kFullTileName + "-out.txt";
  const ConversionRequest request{TileSet::SingleTile(header, TileSamplePath(dir)), EdgesForTile(header).Values(),
                                  TextSteps{1, 0}, {}};
  const std::atomic<bool> stop{false};
  ProgressBar progress;
  SetDecimalSeparator('.');

  std::int64_t lines = 0;
  for (auto _ : state) {
    // Each run writes a new file (beside the output, renamed onto it), as
    // gdal_translate and dd do in bench/compare-text: replacing the previous
    // 500 MB output would time the file system's freeing of it rather than
    // the conversion.
    state.PauseTiming();
    std::filesystem::remove(output);
    ::sync();  // no earlier run's writing left to wait for, as bench/timing.sh gives the others
    state.ResumeTiming();
    TextSink sink(output, '.');
    const ConversionOutcome outcome = RunConversion(request, sink, &progress, stop);
    if (outcome.Result != ConversionResult::Written) {
      state.SkipWithError(outcome.Errors.empty() ? "failed" : outcome.Errors.front().c_str());
      return;
    }
    lines += outcome.Records;
  }
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(output));
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines) / static_cast<double>(state.iterations()));
  std::filesystem::remove(output);  // half a gigabyte
}
BENCHMARK(BM_TextExportFullTile)->Apply(orolith::bench::BestOfFive);

}  // namespace

BENCHMARK_MAIN();
