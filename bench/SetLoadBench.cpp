// Loading a tile set reads headers and file sizes only: a directory of
// 15,000 SRTM files (60 x 250 one-degree squares, 70 W to 180 E, of 3-second samples, sparse
// files of the real size, so they cost no disk) is looked through, named,
// sized and placed on one lattice. The directory lives in
// $OROLITH_BENCH_DATA (default bench/data), made on first use.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sources/TileSet.h"
#include "platform/Errors.h"
#include "tests/support/TileGenerator.h"

namespace {

constexpr int kRows = 60, kCols = 250;

std::string EnsureSrtmDirectory() {
  namespace fs = std::filesystem;
  const std::string dir = orolith::bench::DataDir() + "/SRTM15000";
  std::error_code ec;
  std::size_t present = 0;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++present;
  if (present == kRows * kCols) return dir;
  fs::create_directories(dir);
  for (int lat = 0; lat < kRows; ++lat)
    for (int lon = -70; lon < kCols - 70; ++lon) {
      char name[32];
      std::snprintf(name, sizeof name, "/N%02d%c%03d.hgt", lat, lon < 0 ? 'W' : 'E', std::abs(lon));
      const std::string path = dir + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, 2 * 1201 * 1201) != 0 || ::close(fd) != 0)
        throw orolith::FileError("Can not create " + path);
    }
  return dir;
}

void BM_LoadSrtmSet(benchmark::State& state) {
  const std::string dir = EnsureSrtmDirectory();
  std::size_t tiles = 0;
  std::int64_t rows = 0, cols = 0;
  for (auto _ : state) {
    const std::shared_ptr<const orolith::TileSet> set = orolith::DiscoverTileSet(dir);
    tiles = set->Tiles().size();
    rows = set->Box().NumRow;
    cols = set->Box().NumCol;
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["box_rows"] = static_cast<double>(rows);
  state.counters["box_cols"] = static_cast<double>(cols);
}
BENCHMARK(BM_LoadSrtmSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
