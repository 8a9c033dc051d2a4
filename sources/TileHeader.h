// The header of an elevation tile (NAME.hdr) and where a tile's files lie.
//
// A tile is a directory NAME holding NAME.hdr (text) and NAME.dem (samples).
// The header scan does not compare key words: it skips to the last letter of
// the key word in front of each wanted number and reads the number behind
// it, which is what the band-interleaved headers of 30-arc-second tiles need.
#pragma once

#include <cstdint>
#include <string>

#include "platform/TextReader.h"

namespace orolith {

// All zero until a header has been read. Rows run north to south; row 1,
// column 1 is the north-west sample at (UpperLeftLat, UpperLeftLon).
// A tile's header holds 16-bit counts (the scan refuses larger ones); the
// counts are wider so that the box of a tile set fits the same record.
struct DemTileHeader {
  std::int32_t NumRow = 0;
  std::int32_t NumCol = 0;
  std::int16_t BrackCode = 0;  // the sample value that marks "no data"
  double UpperLeftLon = 0;     // degrees
  double UpperLeftLat = 0;     // degrees
  double StepLon = 0;          // degrees between neighbouring columns
  double StepLat = 0;          // degrees between neighbouring rows
};

// Where a sample lies, as the text conversion writes it, the grid carries it
// and the preview draws it: formed in extended precision from the 1-based
// index less one and the header's values, then rounded to double.
//   latitude of row r     = UpperLeftLat - (r - 1) x StepLat
//   longitude of column k = (k - 1) x StepLon + UpperLeftLon
// An overflow raises the checked arithmetic's error.
double RowLatitude(const DemTileHeader& header, std::int64_t r);
double ColumnLongitude(const DemTileHeader& header, std::int64_t k);

// N: the last component of the tile directory dir (the text after its last
// "/"; empty for "/" or a path ending in "/").
std::string TileName(const std::string& dir);

// dir + "/" + N + ".hdr"; when that file does not exist but dir/N.HDR does,
// the upper-case one (distributed tiles often carry upper-case names).
std::string TileHeaderPath(const std::string& dir);

// dir + "/" + N + ".dem", falling back to dir/N.DEM in the same way.
std::string TileSamplePath(const std::string& dir);

// The tile directory that path stands for where a user hands one over (a
// drop on a window): a directory is itself; a file NAME.hdr or NAME.dem
// (either case) in a directory NAME is its directory. Empty for anything
// else.
std::string TileDirectoryOf(const std::string& path);

// The ten-step scan on an open reader. Each field is stored into header as
// soon as its number has been read, so a scan that fails part-way leaves the
// fields read before with their new values and the others untouched.
// Throws:
//  - orolith::FileError when the text ends while skipping to a letter;
//  - orolith::ConvertError when a token is not a number of the wanted kind;
//  - orolith::Error, naming the file and the key word, for a value that can
//    not be used: NROWS, NCOLS or NODATA outside -32768..32767, NROWS or
//    NCOLS 0 or less, XDIM or YDIM 0 (also when the text ends before the
//    number, which reads as 0). Such a field is not stored.
void ScanTileHeader(TextReader& reader, DemTileHeader& header);

// Opens path (FileError naming it when it cannot be read) and scans it.
void ReadTileHeader(const std::string& path, DemTileHeader& header);

}  // namespace orolith
