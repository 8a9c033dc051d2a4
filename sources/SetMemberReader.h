// The samples of a set that is more than 16-bit sample files on one
// lattice: raster tiles read through GDAL, floating-point heights, tiles
// resampled from a coarser lattice. TileSetReader hands such sets here.
//
// Each tile is read in bands of rows over the columns asked for (a raster's
// in whole block rows where that stays small, so that a conversion going
// north or south decodes each block once, the blocks of a band together),
// and the bands are kept while they are read from, within a bound on their
// bytes.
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
  // What the tiles' bands may hold together, and one read's rows at most.
  static constexpr std::int64_t kWindowBytes = std::int64_t{16} << 20;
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
  struct Band;
  struct Tile;

  // The tile's open file, opening it (closing the least recently used one)
  // when needed. Raises an Error naming the file.
  RasterFile& File(std::size_t tile);
  // The tile's rows [row0, row1), each from column col0 on and holding
  // columns up to col1, read into the bands the tile holds where they are
  // not held yet: a pointer to 16-bit samples or floats, as the file holds.
  std::vector<const void*> Rows(std::size_t tile, std::int64_t row0, std::int64_t row1, std::int64_t col0,
                                std::int64_t col1);
  // Drops the bands used least recently, but those of the read use, until
  // bytes more fit within kWindowBytes.
  void MakeRoom(std::int64_t bytes, std::uint64_t use);
  // Drops the tile's held rows from .. to - 1.
  void DropRows(Tile& tile, std::int64_t from, std::int64_t to);
  void ReadTile(std::size_t tile, const SampleBlock& block, const std::vector<std::int64_t>& boxCols,
                HeightBlock& out, std::vector<std::uint8_t>* covered);

  std::shared_ptr<const TileSet> set_;
  std::vector<Tile> tiles_;
  std::uint64_t uses_ = 0;
  std::int64_t heldBytes_ = 0;  // of the bands held
  // The most rows a band may hold for the read under way to fit its bands
  // within kWindowBytes.
  std::int64_t rowBudget_ = INT64_MAX;
  std::string unopened_;
  std::string openError_;
  // The box column of every column of the last block, which the next one
  // usually shares.
  std::vector<std::int64_t> boxCols_;
  std::int64_t boxColsFrom_ = 0, boxColsCount_ = -1, boxColsStride_ = 0;
};

}  // namespace orolith
