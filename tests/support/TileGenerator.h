// A synthetic elevation tile for the benchmarks: deterministic terrain with a
// sea of no-data samples, written as NAME.hdr and NAME.dem in a directory
// NAME, with the header keys distributed 30-arc-second tiles carry (so GDAL's
// EHdr driver reads it too).
#pragma once

#include <functional>
#include <string>

#include "sources/TileHeader.h"

namespace orolith::bench {

// 6000 x 4800 samples of 30 arc seconds, north-west sample at 89.9958 N,
// 139.9958 W, no-data -9999.
DemTileHeader FullSizeTileHeader();

// The height of the generated tile at 1-based row r and column k.
int GeneratedSample(int r, int k);

// Writes parent/name/name.hdr and parent/name/name.dem (creating the
// directory) unless both exist with the expected sizes. Returns the tile
// directory. Throws orolith::FileError naming the file on any write failure.
std::string EnsureTile(const std::string& parent, const std::string& name,
                       const DemTileHeader& header = FullSizeTileHeader());

// Writes parent/name/name.hdr and parent/name/name.dem with the heights
// sample(r, k) (1-based), whatever is there. Returns the tile directory.
std::string WriteTile(const std::string& parent, const std::string& name, const DemTileHeader& header,
                      const std::function<int(int, int)>& sample);

// Writes header as a tile's header text to path.
void WriteTileHeader(const std::string& path, const DemTileHeader& header);

// Writes the header and the samples of a tile to the two paths given, a
// tile's files wherever they lie (a set holds them as pairs too).
void WriteTileFiles(const std::string& headerPath, const std::string& samplePath, const DemTileHeader& header,
                    const std::function<int(int, int)>& sample);

// Where the benchmarks keep the tile and their outputs: $OROLITH_BENCH_DATA,
// else bench/data.
std::string DataDir();

}  // namespace orolith::bench
