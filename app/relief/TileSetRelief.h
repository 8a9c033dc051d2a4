// The preview's relief of a tile set, drawn without ever holding the set:
// an overview read from every s-th row and column of the box (s a power of
// two, at least 2, so that loading reads no tile whole) with its pyramid of
// coarser copies, and, for a view closer than the overview, chunks of the
// box read at the view's spacing and kept in a cache of bounded size. A
// single tile's relief is its pyramid, as it always was.
//
// Who does what: one thread builds the relief; then the user-interface
// thread draws it and learns which chunks it lacks, and a worker reads them
// (each with its own TileSetReader) into the cache. A view drawn before its
// chunks are there shows the overview's samples where they are missing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "sources/TileSet.h"
#include "sources/TileSetReader.h"
#include "app/relief/ReliefImage.h"

namespace orolith {

// A chunk: kChunkSide x kChunkSide samples of one level (fewer at the box's
// south and east edges). Level L takes every 2^L-th row and column of the
// box; chunk (Row, Col) starts at the level's row Row x kChunkSide and
// column Col x kChunkSide.
struct ChunkKey {
  int Level = 0;
  std::int64_t Row = 0;
  std::int64_t Col = 0;
  friend auto operator<=>(const ChunkKey&, const ChunkKey&) = default;
};

struct Chunk {
  std::int32_t Rows = 0;
  std::int32_t Cols = 0;
  // Row after row, the machine's order: 16-bit samples, or floats for a set
  // of floating-point heights.
  std::vector<std::int16_t> Samples;
  std::vector<float> Floats;
  std::size_t Bytes() const { return Samples.size() * sizeof(std::int16_t) + Floats.size() * sizeof(float); }
  template <typename T>
  const T* Data() const {
    if constexpr (std::is_same_v<T, float>)
      return Floats.data();
    else
      return Samples.data();
  }
};

// Chunks by key, at most MaxBytes() of samples: inserting past the bound
// drops the chunks used least recently. Safe from any thread.
class ChunkCache {
 public:
  explicit ChunkCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  // The chunk, counted as used now; null when not cached.
  std::shared_ptr<const Chunk> Find(const ChunkKey& key);
  // A chunk larger than the whole bound is not kept.
  void Insert(const ChunkKey& key, std::shared_ptr<const Chunk> chunk);
  std::size_t Bytes() const;
  std::size_t Count() const;
  std::size_t MaxBytes() const { return maxBytes_; }

 private:
  struct Entry {
    std::shared_ptr<const Chunk> chunk;
    std::list<ChunkKey>::iterator used;
  };
  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::map<ChunkKey, Entry> entries_;  // guarded by mutex_
  std::list<ChunkKey> used_;           // most recently used first; guarded by mutex_
  std::size_t bytes_ = 0;              // guarded by mutex_
};

class TileSetRelief {
 public:
  static constexpr std::int64_t kChunkSide = 256;

  struct Options {
    // The overview holds at most this many samples (32 MB).
    std::int64_t OverviewSamples = std::int64_t{1} << 24;
    // The chunk cache's bound (512 full chunks).
    std::size_t CacheBytes = std::size_t{64} << 20;
  };

  // A single tile's: its pyramid holds every sample, and no chunk is ever read.
  static std::shared_ptr<const TileSetRelief> OfTile(std::shared_ptr<const ReliefPyramid> pyramid);

  // Reads the set's overview: every s-th row and column of the box for the
  // smallest power of two s >= 2 that keeps it within OverviewSamples, by
  // strided reads that open each tile file only for as long as the read
  // takes. Raises what TileSetReader::Read raises (a tile that cannot be
  // opened or read, one grown too short). Null when cancel is set on the way.
  static std::shared_ptr<const TileSetRelief> Build(std::shared_ptr<const TileSet> set, const Options& options,
                                                    const std::atomic<bool>* cancel = nullptr);

  // The relief a picture of the whole set starts from: a single tile's
  // pyramid, its samples read whole as they always were (LoadReliefPyramid),
  // or a set's overview (Build). Raises what those raise; null when cancel
  // is set on the way.
  static std::shared_ptr<const TileSetRelief> Load(std::shared_ptr<const TileSet> set, const Options& options,
                                                   const std::atomic<bool>* cancel = nullptr);
  // What Load reads, for the user waiting for it.
  static const char* LoadingText(const TileSet& set);

  const DemTileHeader& Box() const { return overview_->Header(); }
  // Columns of one turn round the globe; 0 when the box does not wrap.
  std::int64_t TurnCols() const { return set_ ? set_->TurnCols() : 0; }
  // Null for a single tile's relief.
  const std::shared_ptr<const TileSet>& Set() const { return set_; }
  // A tile's pyramid, or the set's overview (BaseLevel() is its spacing).
  const std::shared_ptr<const ReliefPyramid>& Overview() const { return overview_; }
  ChunkCache& Cache() const { return cache_; }

  // The level view is drawn from: the coarsest whose samples lie at most a
  // pixel apart, but no finer than one whose chunks fit half the cache (a
  // view must not push out the chunks it shows itself).
  int LevelForView(const ReliefView& view) const;

  // Draws view into out (resized to it) as RenderRelief draws a pyramid.
  // Levels finer than the overview's come from the cached chunks; where a
  // chunk is not cached the overview's samples stand in and its key goes to
  // missing, when given.
  void Render(const ReliefView& view, Rgb background, RgbImage& out, std::vector<ChunkKey>* missing = nullptr) const;

  // Reads the chunk through reader (one of this set's) into the cache.
  void Fetch(TileSetReader& reader, const ChunkKey& key) const;

  // The height of box row and column (0-based) where it is known without
  // reading, NaN for no data: every sample of a tile, a cached chunk of
  // level 0, or the sample ReadSample read last.
  std::optional<float> KnownSample(std::int64_t row, std::int64_t col) const;
  void ReadSample(TileSetReader& reader, std::int64_t row, std::int64_t col) const;

 private:
  TileSetRelief(std::shared_ptr<const TileSet> set, std::shared_ptr<const ReliefPyramid> overview,
                std::size_t cacheBytes);
  std::int64_t LevelRows(int level) const;
  std::int64_t LevelCols(int level) const;

  std::shared_ptr<const TileSet> set_;
  std::shared_ptr<const ReliefPyramid> overview_;
  mutable ChunkCache cache_;
  struct Probe {
    std::int64_t row, col;
    float height;
  };
  mutable std::mutex probeMutex_;
  mutable std::optional<Probe> probe_;  // guarded by probeMutex_
};

// The whole box with its longer side longerSide pixels, pixel (0, 0) on its
// north-west corner (WholeTileView), drawn as the preview window draws it
// at that size, with the selection's parts outlined. The chunks it needs
// are read through reader first (a single tile's relief needs none).
RgbImage DrawWholeRelief(const TileSetRelief& relief, int longerSide, const Edges<float>& edges,
                         TileSetReader* reader);

}  // namespace orolith
