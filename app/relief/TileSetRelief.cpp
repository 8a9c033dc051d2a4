/*
 * Draws a tile set's relief from two sources: an overview pyramid read once at every 2^base-th box
 * sample, and square chunks of finer levels read on demand into a size-bounded cache. Render picks
 * a level for the view. At or above the overview's base it draws from the overview alone. Below
 * it, rows are gathered from cached chunks, any chunk not yet cached being filled from the
 * overview and its key listed so the caller can Fetch it and draw again. A single tile skips this
 * and draws from its own full pyramid.
 */
#include "app/relief/TileSetRelief.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "app/relief/ReliefShading.h"

namespace orolith {

using namespace relief_detail;

namespace {

constexpr std::int64_t kSide = TileSetRelief::kChunkSide;

// ceil(n / 2^level), the samples a level holds along an axis of n box samples: n = 5 at level 1
// gives (5 + 1) >> 1 = 3.
std::int64_t CeilShift(std::int64_t n, int level) { return (n + (std::int64_t{1} << level) - 1) >> level; }

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// The view's level samples along one axis: the first and last a pixel
// centre falls on, widened by one for the shading's neighbours and held to
// the level; false when no pixel falls on the box.
bool NeededRange(const std::vector<std::int32_t>& indices, std::int64_t levelSamples, std::int64_t& first,
                 std::int64_t& last) {
  // Starting empty lets any index found narrow the range; last stays -1 when every pixel is off
  // the box.
  first = INT64_MAX;
  last = -1;
  for (const std::int32_t i : indices)
    if (i >= 0) {
      first = std::min<std::int64_t>(first, i);
      last = std::max<std::int64_t>(last, i);
    }
  if (last < 0) return false;
  first = std::max<std::int64_t>(first - 1, 0);
  last = std::min(last + 1, levelSamples - 1);
  return true;
}

// The rows of one chunked level the shading asks for, put together from the
// chunks (or, where one is missing, the overview's samples) over the
// columns First .. Last, heights of type T. Rows are asked for from north to
// south, each with its neighbours, so four rows at hand are enough.
template <typename T>
class RowGatherer {
 public:
  RowGatherer(const std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const Chunk>>& chunks,
              const ReliefPyramid& overview, int level, std::int64_t levelRows, std::int64_t first, std::int64_t last)
      : chunks_(chunks), overview_(overview), level_(level), levelRows_(levelRows), first_(first), last_(last) {
    // Each of the four slots holds one row of the needed columns, last - first + 1 samples.
    for (Slot& slot : slots_) slot.samples.resize(static_cast<std::size_t>(last - first + 1));
  }

  typename LevelShader<T>::Rows Around(std::int64_t i) {
    // At the level's north and south edges the row itself stands in for the missing neighbour.
    const std::int64_t north = std::max<std::int64_t>(i - 1, 0), south = std::min(i + 1, levelRows_ - 1);
    // All three rows are asked for with the same keep range north .. south, so fetching one never
    // evicts another.
    return {Row(north, north, south), Row(i, north, south), Row(south, north, south), first_};
  }

 private:
  struct Slot {
    std::int64_t row = -1;
    std::vector<T> samples;
  };

  const T* Row(std::int64_t i, std::int64_t keepFrom, std::int64_t keepTo) {
    for (const Slot& slot : slots_)
      if (slot.row == i) return slot.samples.data();
    // A slot whose row is no longer wanted: the rows move south.
    Slot* free = nullptr;
    // keepFrom .. keepTo spans at most three rows, so at least one of the four slots lies outside
    // it and free is never null; taking the lowest row (an unused slot's -1 first) drops the row
    // furthest north, which southward drawing will not ask for again.
    for (Slot& slot : slots_)
      if (slot.row < keepFrom || slot.row > keepTo) {
        if (!free || slot.row < free->row) free = &slot;
      }
    Fill(i, free->samples.data());
    free->row = i;
    return free->samples.data();
  }

  void Fill(std::int64_t i, T* out) const {
    const ReliefPyramid::Level& ov = overview_.LevelAt(0);
    const int base = overview_.BaseLevel();
    // Level row i starts at box row i x 2^level, overview row (i << level) >> base: level 2, base
    // 5, i = 20 gives 80 >> 5 = 2, held to the overview's last row.
    const std::int64_t ovRow = std::min<std::int64_t>((i << level_) >> base, ov.Rows - 1);
    for (std::int64_t c = first_ / kSide; c <= last_ / kSide; ++c) {
      const std::int64_t from = std::max(first_, c * kSide), to = std::min(last_, c * kSide + kSide - 1);
      T* dst = out + (from - first_);
      // Render enters every chunk in range, null for one not yet cached; a null entry falls back
      // to the overview.
      const auto found = chunks_.find({i / kSide, c});
      if (found != chunks_.end() && found->second) {
        const Chunk& chunk = *found->second;
        // Chunk rows are chunk.Cols samples long; the row within the chunk is i mod kSide, the
        // column counted from the chunk's west edge.
        const T* src = chunk.Data<T>() + (i - (i / kSide) * kSide) * chunk.Cols + (from - c * kSide);
        std::memcpy(dst, src, static_cast<std::size_t>(to - from + 1) * sizeof(T));
        continue;
      }
      // Each level column takes the overview sample holding its first box column, so a missing
      // chunk shows as coarse blocks until fetched.
      const T* ovSamples = ov.RowOf<T>(static_cast<std::int32_t>(ovRow));
      for (std::int64_t j = from; j <= to; ++j)
        dst[j - from] = ovSamples[std::min<std::int64_t>((j << level_) >> base, ov.Cols - 1)];
    }
  }

  const std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const Chunk>>& chunks_;
  const ReliefPyramid& overview_;
  const int level_;
  const std::int64_t levelRows_, first_, last_;
  Slot slots_[4];
};

}  // namespace

std::shared_ptr<const Chunk> ChunkCache::Find(const ChunkKey& key) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  // Moving the entry to the front marks it most recently used; the list's back is always the next
  // to be evicted.
  used_.splice(used_.begin(), used_, found->second.used);
  return found->second.chunk;
}

void ChunkCache::Insert(const ChunkKey& key, std::shared_ptr<const Chunk> chunk) {
  // A null chunk or one larger than the whole budget is not kept.
  if (!chunk || chunk->Bytes() > maxBytes_) return;
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  // A key inserted again replaces its entry, its bytes given back first so the budget counts it
  // once.
  if (found != entries_.end()) {
    bytes_ -= found->second.chunk->Bytes();
    used_.erase(found->second.used);
    entries_.erase(found);
  }
  // Evicts from the back until the new chunk fits or nothing is left.
  while (!used_.empty() && bytes_ + chunk->Bytes() > maxBytes_) {
    const auto oldest = entries_.find(used_.back());
    bytes_ -= oldest->second.chunk->Bytes();
    entries_.erase(oldest);
    used_.pop_back();
  }
  used_.push_front(key);
  bytes_ += chunk->Bytes();
  // The entry keeps its list position so Find and Insert can move or erase it without searching
  // the list.
  entries_.emplace(key, Entry{std::move(chunk), used_.begin()});
}

std::size_t ChunkCache::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t ChunkCache::Count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

TileSetRelief::TileSetRelief(std::shared_ptr<const TileSet> set, std::shared_ptr<const ReliefPyramid> overview,
                             std::size_t cacheBytes)
    : set_(std::move(set)), overview_(std::move(overview)), cache_(cacheBytes) {}

std::shared_ptr<const TileSetRelief> TileSetRelief::OfTile(std::shared_ptr<const ReliefPyramid> pyramid) {
  // No set and a cache of 0 bytes: Render sees no set_ and draws from the pyramid, and KnownSample
  // reads its level 0.
  return std::shared_ptr<const TileSetRelief>(new TileSetRelief(nullptr, std::move(pyramid), 0));
}

std::shared_ptr<const TileSetRelief> TileSetRelief::Build(std::shared_ptr<const TileSet> set, const Options& options,
                                                          const std::atomic<bool>* cancel) {
  const DemTileHeader& box = set->Box();
  const std::int64_t rows = std::max<std::int32_t>(box.NumRow, 0), cols = std::max<std::int32_t>(box.NumCol, 0);
  int base = 1;
  while (base < 40 && CeilShift(rows, base) * CeilShift(cols, base) > options.OverviewSamples) ++base;
  const std::int64_t stride = std::int64_t{1} << base;
  const std::int32_t ovRows = static_cast<std::int32_t>(CeilShift(rows, base));
  const std::int32_t ovCols = static_cast<std::int32_t>(CeilShift(cols, base));
  const bool floats = set->Heights() == HeightType::Float32;
  const std::size_t count = static_cast<std::size_t>(ovRows) * static_cast<std::size_t>(ovCols);
  std::shared_ptr<std::int16_t[]> samples(floats ? nullptr : new std::int16_t[count]);
  std::shared_ptr<float[]> heights(floats ? new float[count] : nullptr);

  TileSetReader reader(set);
  // Bands of rows, so that a newer request need not wait for the whole read.
  constexpr std::int32_t kBand = 16;
  HeightBlock band;
  for (std::int32_t r = 0; r < ovRows; r += kBand) {
    if (Cancelled(cancel)) return nullptr;
    // Each band starts at box row r x stride and takes every stride-th row and column, the last
    // band cut to the rows left; cancellation is checked between bands.
    const SampleBlock rows{r * stride, 0, std::min(kBand, ovRows - r), ovCols, stride, stride};
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(ovCols);
    if (!floats) {
      // 16-bit samples are read straight into their place; floats go through the HeightBlock and
      // are copied.
      reader.Read(rows, samples.get() + at);
      continue;
    }
    reader.Read(rows, band);
    std::copy(band.Float32(), band.Float32() + band.Size(), heights.get() + at);
  }
  // Nothing was written through the descriptors: a failure to close one
  // loses nothing, and the preview has no one to tell.
  (void)reader.Close();

  std::shared_ptr<const ReliefPyramid> overview =
      floats ? ReliefPyramid::BuildOverview(box, base, ovRows, ovCols, std::move(heights), cancel)
             : ReliefPyramid::BuildOverview(box, base, ovRows, ovCols, std::move(samples), cancel);
  // A cancelled BuildOverview returns null, which is passed on.
  if (!overview) return nullptr;
  return std::shared_ptr<const TileSetRelief>(new TileSetRelief(std::move(set), std::move(overview),
                                                                options.CacheBytes));
}

std::shared_ptr<const TileSetRelief> TileSetRelief::Load(std::shared_ptr<const TileSet> set, const Options& options,
                                                         const std::atomic<bool>* cancel) {
  // A set of one tile is read whole into its own pyramid, so it needs no chunks.
  if (!set->IsSingleTile()) return Build(std::move(set), options, cancel);
  std::shared_ptr<const ReliefPyramid> pyramid = LoadReliefPyramid(set->Box(), set->Tiles().front().SamplePath, cancel);
  return pyramid ? OfTile(std::move(pyramid)) : nullptr;
}

const char* TileSetRelief::LoadingText(const TileSet& set) {
  return set.IsSingleTile() ? "Reading the tile's samples..." : "Reading an overview of the tiles...";
}

std::int64_t TileSetRelief::LevelRows(int level) const { return CeilShift(std::max(Box().NumRow, 0), level); }
std::int64_t TileSetRelief::LevelCols(int level) const { return CeilShift(std::max(Box().NumCol, 0), level); }

int TileSetRelief::LevelForView(const ReliefView& view) const {
  const ReliefPyramid& ov = *overview_;
  const int base = ov.BaseLevel();
  // Starts from the level suiting the view's denser axis, capped at the overview's coarsest:
  // ScaleX = 0.1 is 10 samples a pixel, level 3 as 8 <= 10 < 16.
  int level = LevelForSpacing(std::min(1.0 / view.ScaleX, 1.0 / view.ScaleY), base + ov.LevelCount() - 1);
  const std::size_t fullChunk =
      static_cast<std::size_t>(kSide * kSide) * (ov.Type() == HeightType::Int16 ? sizeof(std::int16_t) : sizeof(float));
  // A level below base may need at most half as many full-size chunks as the cache holds;
  // otherwise the next coarser level is tried.
  const std::size_t room = cache_.MaxBytes() / fullChunk / 2;
  for (; level < base; ++level) {
    std::int64_t r0, r1, c0, c1;
    const bool onBox =
        NeededRange(SampleIndices(view.Height, view.OriginY, view.ScaleY, Box().NumRow, level, LevelRows(level)),
                    LevelRows(level), r0, r1) &&
        NeededRange(SampleIndices(view.Width, view.OriginX, view.ScaleX, Box().NumCol, level, LevelCols(level)),
                    LevelCols(level), c0, c1);
    // With no pixel on the box nothing needs fetching, and the overview draws the background.
    if (!onBox) return base;
    const std::int64_t chunks = (r1 / kSide - r0 / kSide + 1) * (c1 / kSide - c0 / kSide + 1);
    if (chunks <= static_cast<std::int64_t>(room)) return level;
  }
  // Reaching base means every finer level needed too many chunks.
  return level;
}

void TileSetRelief::Render(const ReliefView& view, Rgb background, RgbImage& out,
                           std::vector<ChunkKey>* missing) const {
  const ReliefPyramid& ov = *overview_;
  // Without a set or with an empty overview the level is the base, which sends the view to
  // RenderRelief.
  const int level = set_ && ov.LevelCount() > 0 ? LevelForView(view) : ov.BaseLevel();
  if (level >= ov.BaseLevel() || view.Width <= 0 || view.Height <= 0) {
    RenderRelief(ov, view, background, out);
    return;
  }
  out.Resize(view.Width, view.Height);
  const std::int64_t levelRows = LevelRows(level), levelCols = LevelCols(level);
  const std::vector<std::int32_t> rows =
      SampleIndices(out.Height, view.OriginY, view.ScaleY, Box().NumRow, level, levelRows);
  const std::vector<std::int32_t> cols =
      SampleIndices(out.Width, view.OriginX, view.ScaleX, Box().NumCol, level, levelCols);
  std::int64_t r0, r1, c0, c1;
  // LevelForView returns a level below base only after finding pixels on the box at it, so both
  // ranges are set.
  NeededRange(rows, levelRows, r0, r1);
  NeededRange(cols, levelCols, c0, c1);

  std::map<std::pair<std::int64_t, std::int64_t>, std::shared_ptr<const Chunk>> chunks;
  // A chunk not in the cache is listed for the caller when missing is given.
  for (std::int64_t cr = r0 / kSide; cr <= r1 / kSide; ++cr)
    for (std::int64_t cc = c0 / kSide; cc <= c1 / kSide; ++cc) {
      const ChunkKey key{level, cr, cc};
      std::shared_ptr<const Chunk> chunk = cache_.Find(key);
      if (!chunk && missing) missing->push_back(key);
      chunks.emplace(std::pair{cr, cc}, std::move(chunk));
    }
  // Fetch picks the chunks' type by the overview's, so T fits both and rows copy without
  // conversion.
  auto draw = [&](auto sample) {
    using T = decltype(sample);
    // Columns c0 .. c1 are the pixels' columns widened for the shader's neighbours.
    RowGatherer<T> gatherer(chunks, ov, level, levelRows, c0, c1);
    const LevelShader<T> shader(ov, level, levelCols);
    DrawLevel(rows, cols, shader, [&](std::int32_t i) { return gatherer.Around(i); }, background, out);
  };
  if (ov.Type() == HeightType::Float32)
    draw(float{});
  else
    draw(std::int16_t{});
}

void TileSetRelief::Fetch(TileSetReader& reader, const ChunkKey& key) const {
  const std::int64_t stride = std::int64_t{1} << key.Level;
  auto chunk = std::make_shared<Chunk>();
  // The last chunk row and column are cut to the level's edge; a key past it gives no chunk and
  // nothing is cached.
  chunk->Rows = static_cast<std::int32_t>(std::min(kSide, LevelRows(key.Level) - key.Row * kSide));
  chunk->Cols = static_cast<std::int32_t>(std::min(kSide, LevelCols(key.Level) - key.Col * kSide));
  if (chunk->Rows <= 0 || chunk->Cols <= 0) return;
  const SampleBlock block{key.Row * kSide * stride, key.Col * kSide * stride, chunk->Rows, chunk->Cols, stride, stride};
  if (overview_->Type() == HeightType::Float32) {
    HeightBlock heights;
    reader.Read(block, heights);
    chunk->Floats.assign(heights.Float32(), heights.Float32() + heights.Size());
  } else {
    chunk->Samples.resize(static_cast<std::size_t>(chunk->Rows) * static_cast<std::size_t>(chunk->Cols));
    reader.Read(block, chunk->Samples.data());
  }
  // Though Fetch is const, this fills cache_, where the next Render finds the chunk.
  cache_.Insert(key, std::move(chunk));
}

std::optional<float> TileSetRelief::KnownSample(std::int64_t row, std::int64_t col) const {
  if (row < 0 || col < 0 || row >= Box().NumRow || col >= Box().NumCol) return std::nullopt;
  const std::int16_t noData = Box().BrackCode;
  if (!set_) {
    if (overview_->LevelCount() == 0) return std::nullopt;
    return overview_->LevelAt(0).Height(static_cast<std::int32_t>(row), static_cast<std::int32_t>(col), noData);
  }
  // Otherwise a sample is known only when its level-0 chunk is cached or the last ReadSample
  // probed exactly it.
  if (const std::shared_ptr<const Chunk> chunk = cache_.Find({0, row / kSide, col / kSide})) {
    // chunk->Cols, not kSide, is the row length: the last chunk column may be narrower.
    const std::size_t at = static_cast<std::size_t>((row % kSide) * chunk->Cols + col % kSide);
    // A float chunk fills Floats and leaves Samples empty, as Fetch does.
    if (!chunk->Floats.empty()) return chunk->Floats[at];
    const std::int16_t s = chunk->Samples[at];
    return s == noData ? std::numeric_limits<float>::quiet_NaN() : s;
  }
  std::lock_guard lock(probeMutex_);
  if (probe_ && probe_->row == row && probe_->col == col) return probe_->height;
  return std::nullopt;
}

void TileSetRelief::ReadSample(TileSetReader& reader, std::int64_t row, std::int64_t col) const {
  HeightBlock height;
  reader.Read({row, col, 1, 1, 1, 1}, height);
  std::lock_guard lock(probeMutex_);
  // Only the last probed sample is kept; KnownSample falls back on it.
  probe_ = Probe{row, col, static_cast<float>(height.At(0))};
}

RgbImage DrawWholeRelief(const TileSetRelief& relief, int longerSide, const Edges<float>& edges,
                         TileSetReader* reader) {
  const ReliefView view = WholeTileView(relief.Box(), longerSide);
  RgbImage image;
  std::vector<ChunkKey> missing;
  // The first pass lists the chunks it drew from the overview; with a reader they are fetched and
  // the view drawn again, chunks the cache could not keep still coming from the overview.
  relief.Render(view, kNoDataGrey, image, &missing);
  if (!missing.empty() && reader) {
    for (const ChunkKey& key : missing) relief.Fetch(*reader, key);
    relief.Render(view, kNoDataGrey, image);
  }
  // The selection goes on after the relief so no pixel of terrain covers it; on a wrapping set it
  // may come in two parts.
  for (const SelectionPart& part :
       SelectionParts(EdgeOffsetsOf(relief.Box(), edges), relief.Box().NumCol, relief.TurnCols()))
    DrawSelectionOutline(image, view, part);
  return image;
}

}  // namespace orolith
