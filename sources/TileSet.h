// A tile set: the tiles lying in one directory, read as if they were one
// tile covering their box. A single tile is a set of one, so that every
// reader of samples has one kind of source.
//
// A set directory is a directory that is not itself a tile and holds tiles:
//  - subdirectories NAME holding NAME/NAME.hdr and NAME/NAME.dem (each in
//    lower or upper case, as a single tile's files are found);
//  - NAME.hdr + NAME.dem pairs lying in it (how the global 30" tiles unpack);
//  - SRTM files N49E006.hgt (any case; see SrtmTile.h).
// The tiles are taken in name order (NAME, or the .hgt file's name without
// its extension; byte by byte, then by path). They must share the steps and
// lie on one lattice: their north-west samples differ by whole numbers of
// steps, within 1/100 of a step. The box is the smallest lattice rectangle
// holding them all. A sample no tile covers is no-data; a tile's own no-data
// code reads as no-data; where tiles overlap a height beats no-data, and of
// two heights the tile first in name order wins. The set's no-data code is
// the first tile's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/TileHeader.h"

namespace orolith {

// How far the selection arithmetic may count. A single tile's indices are
// unsigned 16-bit and its point count signed 32-bit, as they always were; a
// tile set's box may be far wider than a tile can be.
struct SelectionLimits {
  std::int64_t MaxIndex;   // a larger index is a range error
  std::int64_t MaxPoints;  // a point count beyond -MaxPoints - 1 .. MaxPoints overflows
};
inline constexpr SelectionLimits kTileSelectionLimits{65535, INT32_MAX};
inline constexpr SelectionLimits kSetSelectionLimits{std::int64_t{1} << 31, INT64_MAX};


// A box may have at most this many samples a side (its counts are 32-bit).
inline constexpr std::int64_t kMaxSetSide = INT32_MAX;

// One tile of a set, placed in the box.
struct SetTile {
  std::string Name;        // what orders the tiles
  std::string SamplePath;  // NAME.dem or the .hgt file
  DemTileHeader Header;    // its own (an SRTM tile's from its name and size)
  std::int64_t Row = 0;    // box row (0-based) of its first row
  std::int64_t Col = 0;    // box column (0-based) of its first column
};

class TileSet {
 public:
  // One tile: the header as it was loaded and the sample file a conversion
  // reads (which may lie in another directory than the header, as the tree
  // may have moved on since the load).
  static std::shared_ptr<const TileSet> SingleTile(const DemTileHeader& header, const std::string& samplePath);

  // The box as a tile's header: NumRow x NumCol samples, the north-west
  // sample's position, the steps and the no-data code of the set. The
  // position is the header's own of a tile on the box's northern (western)
  // edge, not a sum of steps, so a set gives the positions its tiles give.
  const DemTileHeader& Box() const { return box_; }
  // In name order, the first one winning where tiles overlap.
  const std::vector<SetTile>& Tiles() const { return tiles_; }
  bool IsSingleTile() const { return single_; }
  // What the user is told it is: "tile" or "set".
  const char* Noun() const { return single_ ? "tile" : "set"; }
  // Where its files lie: the set directory, or the directory holding a
  // single tile's sample file.
  const std::string& Directory() const { return directory_; }
  const SelectionLimits& Limits() const { return limits_; }

  // A box spanning 360 degrees of longitude wraps: its columns go round the
  // globe, and a column past the box's east edge is the column one turn west
  // of it. TurnCols is the columns of one turn: NumCol, or NumCol - 1 where
  // the last column repeats the first (the 180th meridian twice, as SRTM's
  // shared edges give it); 0 for a set that does not wrap and a single tile.
  std::int64_t TurnCols() const { return turnCols_; }
  bool Wraps() const { return turnCols_ > 0; }
  // Box column c (0-based, any value) as the column of the box that holds
  // it: itself within the box, else, on a wrapping set, the one whole turns
  // away; -1 for a column off a box that does not wrap.
  std::int64_t BoxColumn(std::int64_t c) const;

 private:
  friend std::shared_ptr<const TileSet> DiscoverTileSet(const std::string& dir);
  TileSet() = default;

  DemTileHeader box_{};
  std::vector<SetTile> tiles_;
  bool single_ = false;
  std::string directory_;
  SelectionLimits limits_ = kTileSelectionLimits;
  std::int64_t turnCols_ = 0;
};

// The set in dir, reading headers and file sizes only. Null when dir is a
// tile itself, cannot be listed or holds no tile: it is then loaded as a
// tile, as it always was. Raises an Error that names the file and what is
// wrong, and loads nothing, when a tile's header cannot be read, its samples
// are short or missing, a .hgt name is not an SRTM name, a tile's steps
// differ from the first tile's, a tile lies off the first tile's lattice, or
// the box is more than kMaxSetSide samples a side.
std::shared_ptr<const TileSet> DiscoverTileSet(const std::string& dir);

// The refusal of a sample file of size bytes that cannot hold rows x cols
// samples: an Error naming the file and both sizes.
void RequireSampleBytes(const std::string& path, std::int64_t size, std::int64_t rows, std::int64_t cols);

}  // namespace orolith
