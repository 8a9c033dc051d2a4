#include "sources/SetMemberReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/ByteOrder.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"
#include "sources/SampleFile.h"
#include "sources/TileSetReader.h"

namespace orolith {

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::int64_t BytesOf(HeightType type) { return type == HeightType::Int16 ? 2 : 4; }

// A tile's file of big-endian 16-bit samples, read as a raster, opened as
// every reader of samples opens one (OpenSampleFile).
class SampleFile16 final : public RasterFile {
 public:
  explicit SampleFile16(const SetTile& tile) : path_(tile.SamplePath) {
    layout_.Header = tile.Header;
    layout_.Type = HeightType::Int16;
    layout_.NoData = tile.Header.BrackCode;
    OpenedSampleFile opened = OpenSampleFile(path_);
    if (!opened.Ok()) throw SampleReadError(opened.Failure);
    RequireSampleBytes(path_, opened.Size, tile.Header.NumRow, tile.Header.NumCol);
    file_ = std::move(opened.File);
  }

  const RasterLayout& Layout() const override { return layout_; }
  std::int64_t BlockRows() const override { return 1; }
  std::int64_t BlockCols() const override { return 1; }

  void Read(std::int64_t row0, std::int64_t rows, std::int64_t col0, std::int64_t cols, void* out) override {
    const std::int64_t tileCols = layout_.Header.NumCol;
    auto* samples = static_cast<std::int16_t*>(out);
    auto readAt = [&](void* into, std::int64_t count, std::int64_t sample) {
      const std::size_t bytes = static_cast<std::size_t>(count) * 2;
      const sys::Result<std::size_t> got =
          sys::ReadAt(file_.Descriptor(), into, bytes, static_cast<off_t>(sample * 2));
      if (!got.Ok()) throw SampleReadError(SystemErrorText("Can not read", path_, got.error));
      if (got.value != bytes) throw SampleReadError("Can not read " + path_ + ": the file ends before its samples do");
    };
    if (col0 == 0 && cols == tileCols)
      readAt(samples, rows * cols, row0 * tileCols);
    else
      for (std::int64_t r = 0; r < rows; ++r) readAt(samples + r * cols, cols, (row0 + r) * tileCols + col0);
    for (std::int64_t i = 0; i < rows * cols; ++i) samples[i] = LoadBigEndian<std::int16_t>(samples + i);
  }

 private:
  std::string path_;
  RasterLayout layout_;
  sys::File file_;
};

// How one output row or column is taken from a tile's samples: from up to
// four of them (at, with weights w), or, where one of those is no-data, from
// the nearest.
struct Take {
  std::int64_t at[4] = {0, 0, 0, 0};
  double w[4] = {1, 0, 0, 0};
  int n = 1;
  std::int64_t nearest = 0;
  std::int64_t Low() const { return std::min(*std::min_element(at, at + n), nearest); }
  std::int64_t High() const { return std::max(*std::max_element(at, at + n), nearest); }
};

// Position v (in the tile's samples, 0 the first) of a tile of count
// samples, resampled by method; cell is the width of the box's cell there
// in the tile's samples (at most 1: the tile is the coarser).
Take TakeAt(double v, double cell, std::int64_t count, Resampling method) {
  // A position within a billionth of a sample or of a half is on it.
  const double half = std::nearbyint(2 * v) / 2;
  if (std::fabs(v - half) < 1e-9) v = half;
  auto held = [count](std::int64_t i) { return std::clamp<std::int64_t>(i, 0, count - 1); };
  Take t;
  t.nearest = held(static_cast<std::int64_t>(std::floor(v + 0.5)));
  t.at[0] = t.nearest;
  const double whole = std::floor(v);
  const double f = v - whole;
  const auto i = static_cast<std::int64_t>(whole);
  if (method == Resampling::Nearest || f == 0) {
    if (f == 0) t.at[0] = t.nearest = held(i);
    return t;
  }
  if (method == Resampling::Average) {
    // The tile's samples whose cells the box's cell covers, by how much of
    // it each covers: two at most, as the box's cell is no wider than theirs.
    const double low = v - cell / 2, high = v + cell / 2;
    const double first = std::floor(low + 0.5);
    t.n = 0;
    for (double c = first; c - 0.5 < high && t.n < 4; ++c) {
      const double covered = std::min(high, c + 0.5) - std::max(low, c - 0.5);
      if (covered <= 0) continue;
      t.at[t.n] = held(static_cast<std::int64_t>(c));
      t.w[t.n] = covered / cell;
      ++t.n;
    }
    if (t.n == 0) t.n = 1;  // a cell of no width: the nearest
    return t;
  }
  if (method == Resampling::Bilinear) {
    t.n = 2;
    t.at[0] = held(i);
    t.at[1] = held(i + 1);
    t.w[0] = 1 - f;
    t.w[1] = f;
    return t;
  }
  // Cubic convolution (a = -0.5), the kernel most raster tools call cubic.
  t.n = 4;
  for (int k = 0; k < 4; ++k) t.at[k] = held(i - 1 + k);
  const double f2 = f * f, f3 = f2 * f;
  t.w[0] = -0.5 * f3 + f2 - 0.5 * f;
  t.w[1] = 1.5 * f3 - 2.5 * f2 + 1;
  t.w[2] = -1.5 * f3 + 2 * f2 + 0.5 * f;
  t.w[3] = 0.5 * f3 - 0.5 * f2;
  return t;
}

bool IsNoData(std::int16_t s, const std::optional<double>& code) { return code && s == *code; }
bool IsNoData(float s, const std::optional<double>&) { return std::isnan(s); }

// A height into a block of 16-bit samples whose code is noData: rounded and
// held to the range, and moved off the code.
std::int16_t AsSample(double z, std::int16_t noData) {
  const double r = std::clamp(std::nearbyint(z), -32768.0, 32767.0);
  auto s = static_cast<std::int16_t>(r);
  if (s == noData) s = s < INT16_MAX ? s + 1 : s - 1;
  return s;
}

// Rows rowTakes[k0 .. k1) of out (row outRow0 + k for take k) at columns
// cols (taking colTakes) from the tile's rows: rows[r - low] holds tile row
// r from its column col0 on. A height replaces what out holds; no-data
// leaves it.
template <typename In, typename Out>
void Compose(const std::vector<const void*>& rows, std::int64_t low, std::int64_t col0,
             const std::optional<double>& code, const std::vector<Take>& rowTakes, std::size_t k0, std::size_t k1,
             std::int64_t outRow0, const std::vector<std::int64_t>& cols, const std::vector<Take>& colTakes,
             HeightBlock& out, std::int16_t outCode) {
  Out* dst = [&] {
    if constexpr (std::is_same_v<Out, float>)
      return out.Float32();
    else
      return out.Int16();
  }();
  auto row = [&](std::int64_t r) { return static_cast<const In*>(rows[static_cast<std::size_t>(r - low)]) - col0; };
  bool single = true;
  for (const Take& t : colTakes) single = single && t.n == 1;
  for (std::size_t k = k0; k < k1; ++k) {
    const Take& rt = rowTakes[k];
    Out* line = dst + (outRow0 + static_cast<std::int64_t>(k)) * out.Cols();
    if (single && rt.n == 1) {
      const In* src = row(rt.at[0]);
      for (std::size_t q = 0; q < cols.size(); ++q) {
        const In s = src[colTakes[q].at[0]];
        if (!IsNoData(s, code)) line[cols[q]] = static_cast<Out>(s);
      }
      continue;
    }
    for (std::size_t q = 0; q < cols.size(); ++q) {
      const Take& ct = colTakes[q];
      double sum = 0;
      bool whole = true;
      for (int a = 0; a < rt.n && whole; ++a)
        for (int b = 0; b < ct.n; ++b) {
          const double w = rt.w[a] * ct.w[b];
          if (w == 0) continue;
          const In s = row(rt.at[a])[ct.at[b]];
          if (IsNoData(s, code)) {
            whole = false;
            break;
          }
          sum += w * static_cast<double>(s);
        }
      if (!whole) {
        const In s = row(rt.nearest)[ct.nearest];
        if (IsNoData(s, code)) continue;
        sum = static_cast<double>(s);
      }
      if constexpr (std::is_same_v<Out, float>)
        line[cols[q]] = static_cast<float>(sum);
      else
        line[cols[q]] = AsSample(sum, outCode);
    }
  }
}

}  // namespace

bool AreaTouches(const TileSet& set, const SetTile& t, const SampleBlock& area) {
  if (area.Rows <= 0 || area.Cols <= 0) return false;
  const std::int64_t lastRow = area.Row + (area.Rows - 1) * area.RowStride;
  const std::int64_t lastCol = area.Col + (area.Cols - 1) * area.ColStride;
  if (area.Row > t.Row + t.BoxRows - 1 || lastRow < t.Row) return false;
  // On a wrapping set the tile is met again every turn.
  if (const std::int64_t turn = set.TurnCols(); turn > 0)
    return t.Col + turn * CeilDiv(area.Col - (t.Col + t.BoxCols - 1), turn) <= lastCol;
  return area.Col <= t.Col + t.BoxCols - 1 && lastCol >= t.Col;
}

// Rows First .. First + Count - 1 of a tile, over the columns the tile's
// bands hold: rows Skip .. Skip + Count - 1 of Samples. Rows a conversion has
// passed are let go by moving Skip and Count, and Samples is cut down to the
// rows still held only once they are no more than half of it: cutting it at
// every read would copy the rest of a band of some megabytes each time,
// into memory new to the process, a few dozen rows later.
struct SetMemberReader::Band {
  std::int64_t First = 0, Count = 0, Skip = 0;
  HeightBlock Samples;
  std::uint64_t Use = 0;
  // What the rows held take (a band not yet cut down takes at most as much
  // again).
  std::int64_t Bytes() const {
    return Count * Samples.Cols() * (Samples.Type() == HeightType::Int16 ? 2 : 4);
  }
  bool Empty() const { return Count == 0; }
  const void* Row(std::int64_t row, std::int64_t col) const {
    const std::int64_t at = (row - First + Skip) * Samples.Cols() + col;
    return Samples.Type() == HeightType::Int16 ? static_cast<const void*>(Samples.Int16() + at)
                                               : static_cast<const void*>(Samples.Float32() + at);
  }
};

struct SetMemberReader::Tile {
  std::unique_ptr<RasterFile> file;
  std::uint64_t lastUse = 0;
  std::optional<double> noData;  // the open file's
  // The rows held, by their band's index (tile row / bandRows), each over
  // columns col0 .. col1 - 1.
  std::map<std::int64_t, Band> bands;
  std::int64_t bandRows = 1, col0 = 0, col1 = 0;
  // The rows the last read took: a read that goes on from them goes on in
  // the same direction, and the rows behind it are not read again.
  std::int64_t lastRow0 = -1, lastRow1 = -1;
};

SetMemberReader::SetMemberReader(std::shared_ptr<const TileSet> set)
    : set_(std::move(set)), tiles_(set_->Tiles().size()) {}

SetMemberReader::~SetMemberReader() = default;

RasterFile& SetMemberReader::File(std::size_t index) {
  Tile& tile = tiles_[index];
  tile.lastUse = ++uses_;
  if (tile.file) return *tile.file;
  const SetTile& t = set_->Tiles()[index];
  std::unique_ptr<RasterFile> file;
  if (t.Format == TileFormat::Samples16) {
    file = std::make_unique<SampleFile16>(t);
  } else {
    file = OpenRasterFile(t.SamplePath);
    RequireLayout(t.SamplePath, t.Header, file->Layout().Header);
    if (set_->Heights() == HeightType::Int16 && file->Layout().Type != HeightType::Int16)
      throw Error(t.SamplePath + ": its heights are floating-point now, 16-bit when the set was loaded");
  }
  std::size_t open = 0;
  Tile* oldest = nullptr;
  for (Tile& other : tiles_)
    if (other.file) {
      ++open;
      if (!oldest || other.lastUse < oldest->lastUse) oldest = &other;
    }
  if (open >= kMaxOpenTiles) oldest->file.reset();
  tile.noData = file->Layout().NoData;
  tile.file = std::move(file);
  return *tile.file;
}

bool SetMemberReader::Open(const SampleBlock& area) {
  unopened_.clear();
  const std::vector<SetTile>& tiles = set_->Tiles();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const SetTile& t = tiles[i];
    const bool touched = AreaTouches(*set_, t, area);
    if (!touched) continue;
    try {
      File(i);
    } catch (const std::exception& e) {
      unopened_ = t.SamplePath;
      openError_ = e.what();
      Close();
      return false;
    }
  }
  return true;
}

void SetMemberReader::Close() {
  for (Tile& tile : tiles_) {
    tile.file.reset();
    tile.bands.clear();
  }
  heldBytes_ = 0;
}

std::vector<const void*> SetMemberReader::Rows(std::size_t index, std::int64_t row0, std::int64_t row1,
                                               std::int64_t col0, std::int64_t col1) {
  Tile& tile = tiles_[index];
  RasterFile& file = File(index);
  const RasterLayout& layout = file.Layout();
  const std::int64_t bytes = BytesOf(layout.Type);
  const std::uint64_t use = ++uses_;
  if (tile.bands.empty() || col0 < tile.col0 || col1 > tile.col1 || tile.bandRows > rowBudget_) {
    // Other columns than those held (a conversion asks for the same ones
    // every time): held anew. Whole block rows where they stay small, so that
    // each block is decoded once however the rows are asked for.
    for (const auto& [index, band] : tile.bands) heldBytes_ -= band.Bytes();
    tile.bands.clear();
    tile.col0 = col0;
    tile.col1 = col1;
    // A file without blocks (the 16-bit sample files) is read in bands of
    // some 64 KB, few enough to keep track of and small enough for a read
    // that takes one row in many.
    // A read so wide that the block rows of all its tiles would not fit the
    // bound takes bands of fewer rows, decoding a block more than once.
    const std::int64_t rowBytes = (col1 - col0) * bytes;
    const std::int64_t blockRows = file.BlockRows() > 1 ? file.BlockRows() : (std::int64_t{64} << 10) / rowBytes;
    tile.bandRows = std::clamp<std::int64_t>(std::min(blockRows, rowBudget_), 1, std::max<std::int64_t>(kMaxWindowBytes / rowBytes, 1));
  }
  const std::int64_t cols = tile.col1 - tile.col0;
  // A conversion takes a tile's rows block after block, north to south or
  // south to north: the rows it has passed go, so that across the border of
  // two block rows no more than about one is held.
  if (tile.lastRow1 >= 0) {
    if (row0 >= tile.lastRow0 && row0 <= tile.lastRow1)
      DropRows(tile, INT64_MIN, row0);
    else if (row1 <= tile.lastRow1 && row1 >= tile.lastRow0)
      DropRows(tile, row1, INT64_MAX);
  }
  tile.lastRow0 = row0;
  tile.lastRow1 = row1;
  std::vector<const void*> rows(static_cast<std::size_t>(row1 - row0));
  for (std::int64_t band = row0 / tile.bandRows; band * tile.bandRows < row1; ++band) {
    Band& held = tile.bands[band];
    held.Use = use;
    // A band cut down to the rows a reading in one direction had left, and
    // asked for others after all, is read whole again.
    const std::int64_t from = std::max(row0, band * tile.bandRows), to = std::min(row1, (band + 1) * tile.bandRows);
    if (!held.Empty() && (from < held.First || to > held.First + held.Count)) {
      heldBytes_ -= held.Bytes();
      held.Samples = HeightBlock();
      held.Count = 0;
    }
    if (held.Empty()) {
      MakeRoom(std::min<std::int64_t>(tile.bandRows, layout.Header.NumRow - band * tile.bandRows) * cols * bytes, use);
      held.First = band * tile.bandRows;
      const std::int64_t count = std::min<std::int64_t>(tile.bandRows, layout.Header.NumRow - held.First);
      held.Samples.Resize(layout.Type, count, cols);
      held.Skip = 0;
      try {
        file.Read(held.First, count, tile.col0, cols,
                  layout.Type == HeightType::Int16 ? static_cast<void*>(held.Samples.Int16()) : held.Samples.Float32());
      } catch (...) {
        tile.bands.erase(band);
        throw;
      }
      held.Count = count;
      heldBytes_ += held.Bytes();
      // Floating-point no-data as NaN from here on.
      if (layout.Type == HeightType::Float32 && tile.noData && !std::isnan(*tile.noData)) {
        const auto code = static_cast<float>(*tile.noData);
        float* z = held.Samples.Float32();
        for (std::size_t i = 0; i < held.Samples.Size(); ++i)
          if (z[i] == code) z[i] = std::numeric_limits<float>::quiet_NaN();
      }
    }
    for (std::int64_t r = std::max(row0, held.First); r < std::min(row1, held.First + held.Count); ++r)
      rows[static_cast<std::size_t>(r - row0)] = held.Row(r, col0 - tile.col0);
  }
  return rows;
}

void SetMemberReader::DropRows(Tile& tile, std::int64_t from, std::int64_t to) {
  for (auto it = tile.bands.begin(); it != tile.bands.end();) {
    Band& band = it->second;
    const std::int64_t first = band.First, end = band.First + band.Count;
    const std::int64_t keep0 = from <= first ? std::max(first, to) : first;
    const std::int64_t keep1 = from <= first ? end : std::min(end, from);
    if (band.Empty() || (keep0 == first && keep1 == end)) {
      ++it;
      continue;
    }
    heldBytes_ -= band.Bytes();
    if (keep0 >= keep1) {
      it = tile.bands.erase(it);
      continue;
    }
    band.Skip += keep0 - first;
    band.First = keep0;
    band.Count = keep1 - keep0;
    if (2 * band.Count <= band.Samples.Rows()) {
      // The rows kept, in a block of their own size.
      HeightBlock kept;
      const std::int64_t cols = band.Samples.Cols();
      kept.Resize(band.Samples.Type(), band.Count, cols);
      const std::size_t skip = static_cast<std::size_t>(band.Skip * cols), count = kept.Size();
      if (kept.Type() == HeightType::Int16)
        std::copy_n(band.Samples.Int16() + skip, count, kept.Int16());
      else
        std::copy_n(band.Samples.Float32() + skip, count, kept.Float32());
      band.Samples = std::move(kept);
      band.Skip = 0;
    }
    heldBytes_ += band.Bytes();
    ++it;
  }
}

void SetMemberReader::MakeRoom(std::int64_t bytes, std::uint64_t use) {
  // The least recently used bands go first; those of the read under way stay.
  while (heldBytes_ + bytes > kWindowBytes) {
    Tile* owner = nullptr;
    std::map<std::int64_t, Band>::iterator oldest;
    for (Tile& tile : tiles_)
      for (auto it = tile.bands.begin(); it != tile.bands.end(); ++it)
        if (it->second.Use != use && !it->second.Empty() && (!owner || it->second.Use < oldest->second.Use)) {
          owner = &tile;
          oldest = it;
        }
    if (!owner) return;
    heldBytes_ -= oldest->second.Bytes();
    owner->bands.erase(oldest);
  }
}

void SetMemberReader::Read(const SampleBlock& b, HeightBlock& out) {
  if (b.RowStride < 1 || b.ColStride < 1) throw RangeCheckError();
  const DemTileHeader& box = set_->Box();
  out.Resize(set_->Heights(), std::max<std::int64_t>(b.Rows, 0), std::max<std::int64_t>(b.Cols, 0));
  out.SetNoDataCode(box.BrackCode);
  if (b.Rows <= 0 || b.Cols <= 0) return;
  if (out.Type() == HeightType::Int16)
    std::fill(out.Int16(), out.Int16() + out.Size(), box.BrackCode);
  else
    std::fill(out.Float32(), out.Float32() + out.Size(), std::numeric_limits<float>::quiet_NaN());

  rowBudget_ = std::max<std::int64_t>(kWindowBytes / (b.Cols * 4), 1);
  if (b.Col != boxColsFrom_ || b.Cols != boxColsCount_ || b.ColStride != boxColsStride_) {
    boxCols_.resize(static_cast<std::size_t>(b.Cols));
    for (std::int64_t j = 0; j < b.Cols; ++j) boxCols_[static_cast<std::size_t>(j)] = set_->BoxColumn(b.Col + j * b.ColStride);
    boxColsFrom_ = b.Col;
    boxColsCount_ = b.Cols;
    boxColsStride_ = b.ColStride;
  }
  const bool seaLevel = set_->Reading().SeaLevelWhereNoTile;
  std::vector<std::uint8_t> covered(seaLevel ? out.Size() : 0);
  // The tiles first in name order are laid last, over the others.
  for (std::size_t n = set_->Tiles().size(); n-- > 0;) ReadTile(n, b, boxCols_, out, seaLevel ? &covered : nullptr);
  if (seaLevel)
    for (std::size_t i = 0; i < out.Size(); ++i) {
      if (covered[i]) continue;
      if (out.Type() == HeightType::Int16)
        out.Int16()[i] = 0;
      else
        out.Float32()[i] = 0;
    }
}

void SetMemberReader::ReadTile(std::size_t n, const SampleBlock& b, const std::vector<std::int64_t>& boxCols,
                               HeightBlock& out, std::vector<std::uint8_t>* covered) {
  const SetTile& t = set_->Tiles()[n];
  const DemTileHeader& box = set_->Box();
  const std::int64_t top = std::max<std::int64_t>(t.Row, 0);
  const std::int64_t bottom = std::min<std::int64_t>(t.Row + t.BoxRows, box.NumRow) - 1;
  const std::int64_t i0 = std::max<std::int64_t>(CeilDiv(top - b.Row, b.RowStride), 0);
  const std::int64_t i1 = std::min(FloorDiv(bottom - b.Row, b.RowStride), b.Rows - 1);
  if (i0 > i1) return;

  const Resampling method = t.Resampled ? set_->Reading().Method : Resampling::Nearest;
  const double rowRatio = t.Header.StepLat / box.StepLat, colRatio = t.Header.StepLon / box.StepLon;
  auto take = [&](std::int64_t boxIndex, double first, double ratio, std::int64_t count, std::int64_t origin) {
    if (!t.Resampled) {
      Take k;
      k.at[0] = k.nearest = boxIndex - origin;
      return k;
    }
    return TakeAt(static_cast<double>((static_cast<long double>(boxIndex) - first) / ratio), 1 / ratio, count, method);
  };
  std::vector<std::int64_t> cols;
  std::vector<Take> colTakes;
  std::int64_t colLow = INT64_MAX, colHigh = INT64_MIN;
  for (std::size_t j = 0; j < boxCols.size(); ++j) {
    const std::int64_t c = boxCols[j];
    if (c < t.Col || c >= t.Col + t.BoxCols) continue;
    cols.push_back(static_cast<std::int64_t>(j));
    colTakes.push_back(take(c, t.FirstCol, colRatio, t.Header.NumCol, t.Col));
    colLow = std::min(colLow, colTakes.back().Low());
    colHigh = std::max(colHigh, colTakes.back().High());
  }
  if (cols.empty()) return;
  std::vector<Take> rowTakes;
  for (std::int64_t i = i0; i <= i1; ++i)
    rowTakes.push_back(take(b.Row + i * b.RowStride, t.FirstRow, rowRatio, t.Header.NumRow, t.Row));

  // Rows in runs whose tile rows fit the bands held at once and are not
  // spread much wider than the rows they take (a strided read of a tall
  // tile).
  RasterFile& file = File(n);
  const std::int64_t bytes = BytesOf(file.Layout().Type);
  const std::int64_t span = colHigh - colLow + 1;
  const std::int64_t blockRows = std::max<std::int64_t>(file.BlockRows(), 1);
  for (std::size_t k0 = 0; k0 < rowTakes.size();) {
    std::int64_t low = rowTakes[k0].Low(), high = rowTakes[k0].High();
    std::size_t k1 = k0 + 1;
    for (; k1 < rowTakes.size(); ++k1) {
      const std::int64_t l = std::min(low, rowTakes[k1].Low()), h = std::max(high, rowTakes[k1].High());
      const auto taken = static_cast<std::int64_t>(k1 - k0 + 1);
      if ((h - l + 1) * span * bytes > kMaxWindowBytes || h - l + 1 > blockRows + 4 * taken) break;
      low = l;
      high = h;
    }
    const std::vector<const void*> rows = Rows(n, low, high + 1, colLow, colHigh + 1);
    const Tile& tile = tiles_[n];
    const std::int64_t outRow0 = i0;
    if (file.Layout().Type == HeightType::Int16) {
      if (out.Type() == HeightType::Int16)
        Compose<std::int16_t, std::int16_t>(rows, low, colLow, tile.noData, rowTakes, k0, k1, outRow0, cols,
                                            colTakes, out, box.BrackCode);
      else
        Compose<std::int16_t, float>(rows, low, colLow, tile.noData, rowTakes, k0, k1, outRow0, cols, colTakes, out,
                                     box.BrackCode);
    } else {
      Compose<float, float>(rows, low, colLow, tile.noData, rowTakes, k0, k1, outRow0, cols, colTakes, out,
                            box.BrackCode);
    }
    if (covered)
      for (std::size_t k = k0; k < k1; ++k)
        for (const std::int64_t j : cols) (*covered)[static_cast<std::size_t>((outRow0 + static_cast<std::int64_t>(k)) * b.Cols + j)] = 1;
    k0 = k1;
  }
}

}  // namespace orolith
