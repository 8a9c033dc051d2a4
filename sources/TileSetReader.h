// The samples of a tile set's box (a single tile's too), read from the
// tiles' files as they are asked for: only the rows and columns asked for
// are read, by positioned reads of at most about a megabyte, and nothing is
// held beyond the reader's one buffer. The conversions read their windows
// through it row block by row block; a picture of the whole box takes every
// n-th row and column; a zoomed picture reads the block it shows.
//
//   TileSetReader reader(set);
//   if (!reader.Open(area)) ... reader.UnopenedPath() cannot be opened
//   std::vector<std::int16_t> rows(block.Rows * block.Cols);
//   reader.Read(block, rows.data());
//   for (const std::string& failure : reader.Close()) ...
//
// One reader serves one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/HeightBlock.h"
#include "sources/SetMemberReader.h"
#include "sources/TileSet.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

// Which samples of the box a read takes: Rows rows, the first at box row
// Row (0-based, north to south) and each next one RowStride further south;
// Cols columns likewise from box column Col eastwards by ColStride. Strides
// are 1 or more. A row off the box, and a column off a box that does not
// wrap, read as no-data; on a wrapping set a column past either edge of the
// box is the column whole turns away (TileSet::BoxColumn), so a block may
// cross the 180th meridian.
struct SampleBlock {
  std::int64_t Row = 0;
  std::int64_t Col = 0;
  std::int64_t Rows = 0;
  std::int64_t Cols = 0;
  std::int64_t RowStride = 1;
  std::int64_t ColStride = 1;
};

// What a conversion tells the user when a single tile's samples cannot be
// opened.
inline constexpr char kCannotOpenFile[] = "Can not open file";

// The samples could not be opened; nothing was written. The message is the
// reader's OpenFailure().
class SamplesNotLoaded : public Error {
 public:
  using Error::Error;
};

// A tile's file could not be opened or read while its samples were wanted;
// the message names the file.
class SampleReadError : public FileError {
 public:
  using FileError::FileError;
};

class TileSetReader {
 public:
  // No more tile files than this are open at once (a set may hold tens of
  // thousands); the least recently read is closed to make room.
  static constexpr std::size_t kMaxOpenTiles = 64;

  explicit TileSetReader(std::shared_ptr<const TileSet> set);
  ~TileSetReader();  // closes what is still open, silently
  TileSetReader(const TileSetReader&) = delete;
  TileSetReader& operator=(const TileSetReader&) = delete;

  const TileSet& Set() const { return *set_; }

  // Opens the tiles that area's rectangle touches (a single tile's whatever
  // the area, even an empty one), as OpenSampleFile opens them, and checks
  // that each holds its samples. False when one cannot be opened (it is
  // missing, empty, not a regular file, or a writer holds it): UnopenedPath()
  // names it and nothing is left open. A tile whose file is too short for
  // its samples raises RequireSampleBytes's Error, nothing left open either.
  bool Open(const SampleBlock& area);
  const std::string& UnopenedPath() const { return unopened_; }
  // What the user is told when Open failed: kCannotOpenFile for a single
  // tile, as it always was; for a tile of a set, which of its files and
  // why: "Can not open <path>: <reason>".
  std::string OpenFailure() const;

  // Fills out (block.Rows x block.Cols samples, row after row) with the
  // block's samples in the host's byte order, and the set's no-data code
  // where no tile has a height. For sets of 16-bit heights only. Tiles not open are opened first. A tile that
  // cannot be opened or read now raises SampleReadError; one that has become
  // too short, RequireSampleBytes's Error.
  void Read(const SampleBlock& block, std::int16_t* out);
  // The same into a block of the set's heights (16-bit samples with the
  // set's no-data code, or floats), sized to block.Rows x block.Cols.
  void Read(const SampleBlock& block, HeightBlock& out);

  // Closes every tile file. Returns "No Closing" for each close that
  // failed, for the caller to show; the files count as closed either way.
  std::vector<std::string> Close();

 private:
  struct ColumnRun;  // output columns that lie one stride apart in the box
  struct TileFileSlot {
    sys::File file;  // open while the tile is in open_
    std::uint64_t lastUse = 0;
  };

  // The tile's descriptor, opening it (and closing the least recently used
  // one) when needed; -1 with openError_ set when it cannot be opened.
  int TileFile(std::size_t tile);
  void ReadTilePart(std::size_t tile, std::int64_t row0, std::int64_t rows, std::int64_t rowStride,
                    std::int64_t col0, std::int64_t cols, std::int64_t colStride, std::int16_t* dst,
                    std::int64_t pitch, bool alone);
  const std::vector<ColumnRun>& Runs(const SampleBlock& block);

  std::shared_ptr<const TileSet> set_;
  std::vector<TileFileSlot> files_;    // by tile
  std::vector<std::size_t> open_;  // the tiles open now
  std::uint64_t uses_ = 0;
  std::string unopened_;
  std::string openError_;
  std::vector<std::uint8_t> buffer_;
  // The column runs of the last block, which the next one usually shares.
  std::vector<ColumnRun> runs_;
  std::int64_t runsCol_ = 0, runsCols_ = -1, runsStride_ = 0;
  // Sets that are not PlainSamples() are read by this one instead.
  std::unique_ptr<SetMemberReader> members_;
};

}  // namespace orolith
