// A tile set: the tiles lying in one directory, read as if they were one
// tile covering their box. A single tile is a set of one, so that every
// reader of samples has one kind of source.
//
// A set directory is a directory that is not itself a tile and holds tiles:
//  - subdirectories NAME holding NAME/NAME.hdr and NAME/NAME.dem (each in
//    lower or upper case, as a single tile's files are found);
//  - NAME.hdr + NAME.dem pairs lying in it (how the global 30" tiles unpack);
//  - SRTM files N49E006.hgt (any case; see SrtmTile.h);
//  - raster files read through GDAL (RasterTiles.h): GeoTIFF tiles such as
//    Copernicus's and ALOS's, zipped SRTM files, netCDF and others.
// The tiles are taken in name order (NAME, or the file's name without its
// extension; byte by byte, then by path). The set is read on the lattice of
// its finest tiles (the smallest latitude step, then the smallest longitude
// step; the first such tile in name order sets the lattice): tiles with those
// steps must lie on it, their north-west samples a whole number of steps
// apart within 1/100 of a step; coarser tiles (Copernicus's beyond 50
// degrees, a 30" tile among 3" ones) are resampled onto it, each box sample
// in a coarser tile's cells taken from that tile alone. The box is the
// smallest lattice rectangle holding them all. A sample no tile covers is
// no-data (or sea level, on request); a tile's own no-data reads as no-data;
// where tiles overlap a height beats no-data, and of two heights the tile
// first in name order wins.
//
// Heights are 16-bit when every tile's are, with the first tile's no-data
// code; a set with any floating-point tile is read as 32-bit floats, NaN for
// no data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/HeightBlock.h"
#include "sources/Resampling.h"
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

// How a tile's samples are read: a file of big-endian 16-bit samples read
// here (NAME.dem, .hgt), or a raster file read through RasterTiles.h.
enum class TileFormat { Samples16, Raster };

// One tile of a set, placed in the box.
struct SetTile {
  std::string Name;        // what orders the tiles
  std::string SamplePath;  // NAME.dem, the .hgt file or the raster file
  DemTileHeader Header;    // its own (an SRTM tile's from its name and size)
  std::int64_t Row = 0;    // box row (0-based) of its first row, or of a resampled tile's first box row
  std::int64_t Col = 0;    // box column (0-based) likewise
  TileFormat Format = TileFormat::Samples16;
  HeightType Type = HeightType::Int16;
  // Its own no-data value (Header.BrackCode for the 16-bit sample files);
  // none when every sample is a height.
  std::optional<double> NoData = std::nullopt;
  // On a coarser lattice than the box: BoxRows x BoxCols box samples lie in
  // its cells and are resampled from it. Otherwise they are its own samples
  // (BoxRows = Header.NumRow, BoxCols = Header.NumCol).
  bool Resampled = false;
  std::int64_t BoxRows = 0;
  std::int64_t BoxCols = 0;
  // Where a resampled tile's first sample lies in box rows and columns (a
  // fraction of a box step off them, or more).
  double FirstRow = 0;
  double FirstCol = 0;
  // Its layout comes from its name (a Copernicus tile): the file is opened
  // only when its samples are wanted, and refused then if it holds others.
  bool LayoutFromName = false;
};

// How a set is read, as the user chose.
struct SetReading {
  Resampling Method = Resampling::Nearest;
  // Samples no tile covers read as 0 (sea level) instead of no-data: ocean
  // has no Copernicus tiles.
  bool SeaLevelWhereNoTile = false;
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

  // Int16 when every tile's heights are 16-bit, else Float32.
  HeightType Heights() const { return heights_; }
  // What a no-data height is written as: the box's code for 16-bit heights;
  // for floating-point ones the first tile's own no-data value where it is
  // known when the set is loaded, else kFloatNoData.
  double NoDataValue() const { return heights_ == HeightType::Int16 ? box_.BrackCode : floatNoData_; }
  // Every tile a 16-bit sample file on the box's lattice: read as the old
  // tiles always were.
  bool PlainSamples() const { return plain_; }
  // What the summary tells besides the box: tiles resampled and from which
  // spacing, a file without a coordinate system.
  const std::vector<std::string>& Notes() const { return notes_; }

  const SetReading& Reading() const { return reading_; }
  // The same set read as reading says.
  std::shared_ptr<const TileSet> WithReading(const SetReading& reading) const;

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
  friend class SetBuilder;
  TileSet() = default;

  DemTileHeader box_{};
  std::vector<SetTile> tiles_;
  bool single_ = false;
  std::string directory_;
  SelectionLimits limits_ = kTileSelectionLimits;
  std::int64_t turnCols_ = 0;
  HeightType heights_ = HeightType::Int16;
  double floatNoData_ = 0;
  bool plain_ = true;
  std::vector<std::string> notes_;
  SetReading reading_;
};

// The no-data value written for floating-point heights whose first tile
// names none (Copernicus's name none): below any height on Earth, exact in
// 16 bits and in every text format, where NaN is read back by few programs.
inline constexpr double kFloatNoData = -32767;

// The set in dir, reading headers, file sizes and the rasters' layouts
// (a Copernicus tile's from its name, unopened). Null when dir is a tile
// itself, cannot be listed or holds no tile: it is then loaded as a tile, as
// it always was. Raises an Error that names the file and what is wrong, and
// loads nothing, when a tile's header cannot be read, its samples are short
// or missing, a .hgt name is not an SRTM name, a raster cannot be read as a
// tile (RasterOpener::Open), a tile's steps are finer than the finest
// tiles' in one direction and coarser in the other, a tile with the finest
// steps lies off their lattice, or the box is more than kMaxSetSide samples
// a side.
std::shared_ptr<const TileSet> DiscoverTileSet(const std::string& dir);

// A raster file or an SRTM .hgt file as a set of one tile (Directory() is
// the file), the raster opened to check it; refused as DiscoverTileSet
// refuses a set's tile.
std::shared_ptr<const TileSet> FileTileSet(const std::string& path);

// The refusal of a sample file of size bytes that cannot hold rows x cols
// samples: an Error naming the file and both sizes.
void RequireSampleBytes(const std::string& path, std::int64_t size, std::int64_t rows, std::int64_t cols);

}  // namespace orolith
