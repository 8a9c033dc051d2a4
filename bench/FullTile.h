// The full-size tile the benchmarks run on, in $OROLITH_BENCH_DATA (default
// bench/data), generated on first use.
#pragma once

#include <string>

#include "sources/TileHeader.h"
#include "tests/support/TileGenerator.h"

namespace orolith::bench {

inline constexpr char kFullTileName[] = "W140N90";

// The tile's directory, its header read into header.
inline std::string FullTile(DemTileHeader& header) {
  const std::string dir = EnsureTile(DataDir(), kFullTileName);
  ReadTileHeader(TileHeaderPath(dir), header);
  return dir;
}

}  // namespace orolith::bench
