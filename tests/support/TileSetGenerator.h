// Tile sets for the tests and the benchmarks: a tile cut into parts, SRTM
// files, and the layout of the global 30-arc-second set at any step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sources/TileHeader.h"

namespace orolith::bench {

// Heights by 1-based row and column.
using SampleFunction = std::function<int(int, int)>;

// A header of rows x cols samples whose north-west sample lies at (lat,
// lon), step degrees apart both ways.
DemTileHeader HeaderAt(int rows, int cols, double lat, double lon, double step, std::int16_t noData = -9999);

// The header of the part of big whose first sample is big's row r0, column
// c0 (1-based), rows x cols samples, its position as the text conversion
// places that sample.
DemTileHeader PartHeader(const DemTileHeader& big, int r0, int c0, int rows, int cols);

// Writes big (heights sample) cut before each 1-based row of rowCuts and
// column of colCuts, each part a tile directory setDir/NAME. The names run
// against the parts' order (the south-east part comes first), so that the
// first tile in name order is not the north-west one.
void WriteSplitTile(const std::string& setDir, const DemTileHeader& big, const SampleFunction& sample,
                    const std::vector<int>& rowCuts, const std::vector<int>& colCuts);

// An SRTM file of side x side samples (1201 or 3601 for a real one).
void WriteSrtmFile(const std::string& path, int side, const SampleFunction& sample);

// One tile of the global layout and where it lies in the set's box.
struct LayoutTile {
  std::string Name;  // W180N90, ..., E120S60
  DemTileHeader Header;
  int Row = 0;  // 0-based box row and column of its first sample
  int Col = 0;
};

// The 33 tiles of the global 30-arc-second set with step degrees between
// samples (40 / step, 50 / step, 60 / step and 30 / step whole): 40 x 50
// degree tiles from 90 N to 60 S, 60 x 30 degree tiles south of it, the
// first sample half a step inside each tile's north-west corner.
std::vector<LayoutTile> GlobalLayout(double step, std::int16_t noData = -9999);

// Writes the layout into setDir as NAME.hdr + NAME.dem pairs (as the global
// tiles unpack), every tile's heights global(box row, box column), 0-based;
// without global, sample files of zeros that take no room on the disk.
std::vector<LayoutTile> WriteGlobalSet(const std::string& setDir, double step,
                                       const std::function<int(int, int)>& global);

}  // namespace orolith::bench
