// How the full-tile benchmarks are run: five single runs, the best of them
// reported (as "<name>_min"), as the commands they are set beside are timed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace orolith::bench {

inline void BestOfFive(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

}  // namespace orolith::bench
