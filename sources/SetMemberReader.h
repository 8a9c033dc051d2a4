// The samples of a set that is more than 16-bit sample files on one
// lattice: raster tiles read through GDAL, floating-point heights, tiles
// resampled from a coarser lattice. TileSetReader hands such sets here.
//
// Each tile is read a window at a time (a raster's in whole blocks where
// that stays small, so that a conversion going south decodes each block
// once and a window across several blocks decodes them together), and the
// windows are kept while they are read from, within a bound on their bytes.
// No more than kMaxOpenTiles files are open at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/HeightBlock.h"
#include "sources/RasterTiles.h"
#include "sources/TileSet.h"

namespace orolith {

struct SampleBlock;

// Whether area's rectangle holds any box sample of tile t (on a set that
// goes round the globe, any turn of it).
bool AreaTouches(const TileSet& set, const SetTile& t, const SampleBlock& area);

class SetMemberReader {
 public:
  static constexpr std::size_t kMaxOpenTiles = 32;
  // What the tiles' windows may hold together, and one window at most.
  static constexpr std::int64_t kWindowBytes = std::int64_t{48} << 20;
  static constexpr std::int64_t kMaxWindowBytes = std::int64_t{16} << 20;

  explicit SetMemberReader(std::shared_ptr<const TileSet> set);
  ~SetMemberReader();
  SetMemberReader(const SetMemberReader&) = delete;
  SetMemberReader& operator=(const SetMemberReader&) = delete;

  // As TileSetReader::Open: the tiles area touches opened; false with
  // UnopenedPath() and OpenFailure() set when one cannot be, nothing left
  // open then.
  bool Open(const SampleBlock& area);
  const std::string& UnopenedPath() const { return unopened_; }
  const std::string& OpenFailure() const { return openError_; }

  // As TileSetReader::Read, into a block of the set's heights.
  void Read(const SampleBlock& block, HeightBlock& out);

  // Closes every file and drops the windows.
  void Close();

 private:
  struct Tile;
  struct Axis;

  // The tile's open file, opening it (closing the least recently used one)
  // when needed. Raises an Error naming the file.
  RasterFile& File(std::size_t tile);
  // The tile's samples over rows [row0, row1) and columns [col0, col1), in
  // a window of its own that may be larger.
  const HeightBlock& Window(std::size_t tile, std::int64_t row0, std::int64_t row1, std::int64_t col0,
                            std::int64_t col1);
  void ReadTile(std::size_t tile, const SampleBlock& block, const std::vector<std::int64_t>& boxCols,
                HeightBlock& out, std::vector<std::uint8_t>* covered);

  std::shared_ptr<const TileSet> set_;
  std::vector<Tile> tiles_;
  std::uint64_t uses_ = 0;
  std::string unopened_;
  std::string openError_;
  // The box column of every column of the last block, which the next one
  // usually shares.
  std::vector<std::int64_t> boxCols_;
  std::int64_t boxColsFrom_ = 0, boxColsCount_ = -1, boxColsStride_ = 0;
};

}  // namespace orolith
