#include "sources/TileSetReader.h"

#include <algorithm>

#include "platform/ByteOrder.h"
#include "platform/SystemCalls.h"
#include "sources/SampleFile.h"

namespace orolith {

namespace {

// The most a positioned read asks for at once, and the reader's buffer.
constexpr std::int64_t kReadBytes = std::int64_t{1} << 20;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// n samples from src, every stride-th, into dst, the tile's no-data code
// made the set's. Alone, the tile is the only one under these samples and
// writes every one; otherwise a height replaces what is there and no-data
// leaves it, so that the tiles written last (the first in name order) win.
void TakeSamples(const std::uint8_t* src, std::int64_t n, std::int64_t stride, std::int16_t* dst,
                 std::int16_t tileCode, std::int16_t setCode, bool alone) {
  for (std::int64_t j = 0; j < n; ++j) {
    const auto s = LoadBigEndian<std::int16_t>(src + 2 * j * stride);
    dst[j] = s != tileCode ? s : alone ? setCode : dst[j];
  }
}

// The same for n samples read into dst itself, which is then the only tile's.
void TakeInPlace(std::int16_t* dst, std::int64_t n, std::int16_t tileCode, std::int16_t setCode) {
  for (std::int64_t j = 0; j < n; ++j) {
    const auto s = LoadBigEndian<std::int16_t>(dst + j);
    dst[j] = s != tileCode ? s : setCode;
  }
}

}  // namespace

// Output columns j0 .. j1 - 1 lie at box columns BoxCol, BoxCol + stride, ...
struct TileSetReader::ColumnRun {
  std::int64_t j0 = 0, j1 = 0;
  std::int64_t BoxCol = 0;
};

TileSetReader::TileSetReader(std::shared_ptr<const TileSet> set)
    : set_(std::move(set)), files_(set_->Tiles().size()),
      members_(set_->PlainSamples() ? nullptr : std::make_unique<SetMemberReader>(set_)) {}

TileSetReader::~TileSetReader() { (void)Close(); }

int TileSetReader::TileFile(std::size_t tile) {
  TileFileSlot& slot = files_[tile];
  slot.lastUse = ++uses_;
  if (slot.file.IsOpen()) return slot.file.Descriptor();
  const SetTile& t = set_->Tiles()[tile];
  OpenedSampleFile opened = OpenSampleFile(t.SamplePath);
  if (!opened.Ok()) {
    openError_ = std::move(opened.Failure);
    return -1;
  }
  RequireSampleBytes(t.SamplePath, opened.Size, t.Header.NumRow, t.Header.NumCol);
  if (open_.size() >= kMaxOpenTiles) {
    const auto oldest = std::min_element(open_.begin(), open_.end(), [this](std::size_t a, std::size_t b) {
      return files_[a].lastUse < files_[b].lastUse;
    });
    (void)files_[*oldest].file.Close();
    open_.erase(oldest);
  }
  slot.file = std::move(opened.File);
  open_.push_back(tile);
  return slot.file.Descriptor();
}

bool TileSetReader::Open(const SampleBlock& area) {
  unopened_.clear();
  if (members_) {
    const bool opened = members_->Open(area);
    unopened_ = members_->UnopenedPath();
    openError_ = members_->OpenFailure();
    return opened;
  }
  const std::vector<SetTile>& tiles = set_->Tiles();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const SetTile& t = tiles[i];
    const bool touched = set_->IsSingleTile() || AreaTouches(*set_, t, area);
    if (!touched) continue;
    int fd = -1;
    try {
      fd = TileFile(i);
    } catch (...) {
      (void)Close();
      throw;
    }
    if (fd < 0) {
      unopened_ = t.SamplePath;
      (void)Close();
      return false;
    }
  }
  return true;
}

std::string TileSetReader::OpenFailure() const { return set_->IsSingleTile() ? kCannotOpenFile : openError_; }

std::vector<std::string> TileSetReader::Close() {
  std::vector<std::string> failures;
  if (members_) members_->Close();
  for (const std::size_t tile : open_) {
    // The lock goes with the descriptor.
    if (!files_[tile].file.Close().Ok()) failures.push_back("No Closing");
  }
  open_.clear();
  return failures;
}

const std::vector<TileSetReader::ColumnRun>& TileSetReader::Runs(const SampleBlock& b) {
  if (b.Col == runsCol_ && b.Cols == runsCols_ && b.ColStride == runsStride_) return runs_;
  runs_.clear();
  for (std::int64_t j = 0; j < b.Cols;) {
    const std::int64_t at = b.Col + j * b.ColStride;
    const std::int64_t c = set_->BoxColumn(at);
    if (c < 0) {
      ++j;
      continue;
    }
    // The run goes on to the box's east edge, or, for a column brought in
    // from another turn, to the east end of the turn; or to the block's end.
    const std::int64_t east = at == c ? set_->Box().NumCol - 1 : set_->TurnCols() - 1;
    const std::int64_t inBox = (east - c) / b.ColStride + 1;
    const std::int64_t j1 = std::min(b.Cols, j + inBox);
    runs_.push_back({j, j1, c});
    j = j1;
  }
  runsCol_ = b.Col;
  runsCols_ = b.Cols;
  runsStride_ = b.ColStride;
  return runs_;
}

void TileSetReader::Read(const SampleBlock& b, std::int16_t* out) {
  if (members_) {
    HeightBlock heights;
    members_->Read(b, heights);
    if (heights.Type() != HeightType::Int16) throw Error(set_->Directory() + ": its heights are not 16-bit");
    std::copy(heights.Int16(), heights.Int16() + heights.Size(), out);
    return;
  }
  if (b.RowStride < 1 || b.ColStride < 1) throw RangeCheckError();
  if (b.Rows <= 0 || b.Cols <= 0) return;
  const DemTileHeader& box = set_->Box();
  const std::vector<SetTile>& tiles = set_->Tiles();
  const std::vector<ColumnRun>& runs = Runs(b);

  // The output rows each tile holds, and the parts of each column run.
  struct Part {
    std::size_t tile;
    std::int64_t i0, i1, j0, j1, boxCol;
  };
  std::vector<Part> parts;
  std::int64_t covered = 0;
  for (std::size_t n = tiles.size(); n-- > 0;) {
    const SetTile& t = tiles[n];
    const std::int64_t top = std::max<std::int64_t>(t.Row, 0);
    const std::int64_t bottom = std::min<std::int64_t>(t.Row + t.Header.NumRow, box.NumRow) - 1;
    const std::int64_t i0 = std::max<std::int64_t>(CeilDiv(top - b.Row, b.RowStride), 0);
    const std::int64_t i1 = std::min(FloorDiv(bottom - b.Row, b.RowStride), b.Rows - 1);
    if (i0 > i1) continue;
    for (const ColumnRun& run : runs) {
      const std::int64_t j0 = std::max(run.j0 + CeilDiv(t.Col - run.BoxCol, b.ColStride), run.j0);
      const std::int64_t j1 =
          std::min(run.j0 + FloorDiv(t.Col + t.Header.NumCol - 1 - run.BoxCol, b.ColStride), run.j1 - 1);
      if (j0 > j1) continue;
      parts.push_back({n, i0, i1, j0, j1, run.BoxCol + (j0 - run.j0) * b.ColStride});
      covered += (i1 - i0 + 1) * (j1 - j0 + 1);
    }
  }
  // One part that holds every sample asked for writes them all; otherwise
  // the samples start as no-data and each tile lays its heights over them.
  const bool alone = parts.size() == 1 && covered == b.Rows * b.Cols;
  if (!alone) std::fill(out, out + b.Rows * b.Cols, box.BrackCode);
  for (const Part& p : parts) {
    const SetTile& t = tiles[p.tile];
    ReadTilePart(p.tile, b.Row + p.i0 * b.RowStride - t.Row, p.i1 - p.i0 + 1, b.RowStride, p.boxCol - t.Col,
                 p.j1 - p.j0 + 1, b.ColStride, out + p.i0 * b.Cols + p.j0, b.Cols, alone);
  }
}

void TileSetReader::ReadTilePart(std::size_t tile, std::int64_t row0, std::int64_t rows, std::int64_t rowStride,
                                 std::int64_t col0, std::int64_t cols, std::int64_t colStride, std::int16_t* dst,
                                 std::int64_t pitch, bool alone) {
  const SetTile& t = set_->Tiles()[tile];
  const int fd = TileFile(tile);
  if (fd < 0) throw SampleReadError(openError_);
  const std::int64_t tileCols = t.Header.NumCol;
  const std::int16_t tileCode = t.Header.BrackCode, setCode = set_->Box().BrackCode;
  auto readAt = [&](void* into, std::int64_t bytes, std::int64_t offset) {
    const sys::Result<std::size_t> got =
        sys::ReadAt(fd, into, static_cast<std::size_t>(bytes), static_cast<off_t>(offset));
    if (!got.Ok()) throw SampleReadError(SystemErrorText("Can not read", t.SamplePath, got.error));
    if (got.value != static_cast<std::size_t>(bytes))
      throw SampleReadError("Can not read " + t.SamplePath + ": the file ends before its samples do");
  };

  // Whole rows of the only tile asked for go straight into place, and are
  // put into the host's order there.
  if (alone && rowStride == 1 && colStride == 1 && col0 == 0 && cols == tileCols && pitch == cols) {
    readAt(dst, rows * cols * 2, row0 * tileCols * 2);
    TakeInPlace(dst, rows * cols, tileCode, setCode);
    return;
  }

  // Otherwise through the buffer: several rows at a time where at least half
  // of each row is wanted (the bytes between them are cheaper to read than
  // to seek over), else each row's span on its own.
  const std::int64_t span = (cols - 1) * colStride + 1;  // samples of a row read
  const bool dense = rowStride == 1 && 2 * span >= tileCols;
  const std::int64_t perRead =
      dense ? std::max<std::int64_t>(1, (kReadBytes / 2 - span) / tileCols + 1) : 1;
  const std::int64_t most = ((perRead - 1) * tileCols + span) * 2;
  if (static_cast<std::int64_t>(buffer_.size()) < most) buffer_.resize(static_cast<std::size_t>(most));
  for (std::int64_t i = 0; i < rows;) {
    const std::int64_t n = std::min(perRead, rows - i);
    const std::int64_t row = row0 + i * rowStride;
    readAt(buffer_.data(), ((n - 1) * tileCols + span) * 2, (row * tileCols + col0) * 2);
    for (std::int64_t q = 0; q < n; ++q, ++i)
      TakeSamples(buffer_.data() + q * tileCols * 2, cols, colStride, dst + i * pitch, tileCode, setCode, alone);
  }
}

void TileSetReader::Read(const SampleBlock& block, HeightBlock& out) {
  if (members_) return members_->Read(block, out);
  out.Resize(HeightType::Int16, block.Rows, block.Cols);
  out.SetNoDataCode(set_->Box().BrackCode);
  Read(block, out.Int16());
}

}  // namespace orolith
