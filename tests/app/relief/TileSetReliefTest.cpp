#include "app/relief/TileSetRelief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "platform/SystemCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

constexpr std::int16_t kNoData = -9999;
constexpr Rgb kBackground = MakeRgb(1, 2, 3);

DemTileHeader BigHeader(int rows, int cols) {
  return test::TileHeaderOf(rows, cols, 47.9958333333333, 6.00416666666667, test::kArcSeconds30,
                            test::kArcSeconds30);
}

// Rough terrain with scattered no-data; its highest sample lies on the
// first row and column, which every overview holds, so that both pictures
// share one colour ramp.
int Rough(int r, int k) {
  if (r == 1 && k == 1) return 2600;
  if ((r * 7 + k * 3) % 23 == 0) return kNoData;
  return 300 + (r * 37 + k * 101) % 900 + 3 * r;
}

// Heights constant over aligned 4 x 4 blocks: a strided overview then holds
// what the big tile's averaged pyramid holds.
int Blocky(int r, int k) {
  const int br = (r - 1) / 4, bk = (k - 1) / 4;
  if ((br + 2 * bk) % 9 == 4) return kNoData;
  return 200 + (br * 53 + bk * 29) % 700 + 20 * br;
}

ReliefView View(double scale, double originX, double originY, int width, int height) {
  ReliefView v;
  v.ScaleX = v.ScaleY = scale;
  v.OriginX = originX;
  v.OriginY = originY;
  v.Width = width;
  v.Height = height;
  return v;
}

// The picture once every chunk it wants has been read.
RgbImage SetPicture(const TileSetRelief& relief, TileSetReader& reader, const ReliefView& view,
                    std::size_t* firstMissing = nullptr) {
  RgbImage image;
  std::vector<ChunkKey> missing;
  relief.Render(view, kBackground, image, &missing);
  if (firstMissing) *firstMissing = missing.size();
  for (const ChunkKey& key : missing) relief.Fetch(reader, key);
  missing.clear();
  relief.Render(view, kBackground, image, &missing);
  EXPECT_TRUE(missing.empty());
  return image;
}

// A big tile cut into tiles of different sizes draws as the big tile does,
// zoomed in from chunks of the full-resolution samples and zoomed out from
// the strided overview where the big tile's averages hold the same heights.
TEST(TileSetRelief, SetDrawsAsTheBigTileHoldingTheSameSamples) {
  test::TempDir tmp;
  struct Case {
    const char* name;  // also the directory's
    int (*height)(int, int);
    std::int64_t overviewSamples;  // forces the overview's spacing
    std::vector<ReliefView> views;
  };
  const std::vector<ReliefView> close = {
      View(1, 0, 0, 96, 64),              // a pixel a sample
      View(3.5, -40.25, -17.5, 120, 90),  // zoomed in, off the pixel grid
      View(1 / 1.5, 3, 2, 70, 50),        // between one and two samples a pixel
      View(7, -600, -400, 80, 60),        // the south-east corner and beyond
  };
  std::vector<ReliefView> far = close;
  for (const double spacing : {2.0, 4.0, 8.0, 3.0}) far.push_back(View(1 / spacing, 1.25, 0.5, 60, 40));
  const Case cases[] = {
      {"rough", Rough, std::int64_t{1} << 24, close},
      {"blocky-every-second-sample", Blocky, std::int64_t{1} << 24, far},
      {"blocky-every-fourth-sample", Blocky, 400, far},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = tmp / c.name;
    const DemTileHeader big = BigHeader(64, 96);
    bench::WriteTile(dir, "BIG", big, c.height);
    bench::WriteSplitTile(dir + "/SET", big, c.height, {21, 22, 50}, {8, 61});
    const auto bigRelief = TileSetRelief::OfTile(LoadReliefPyramid(big, TileSamplePath(dir + "/BIG")));
    const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir + "/SET");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->Tiles().size(), 12u);
    TileSetRelief::Options options;
    options.OverviewSamples = c.overviewSamples;
    TileSetReader reader(set);
    for (const ReliefView& view : c.views) {
      SCOPED_TRACE("scale " + std::to_string(view.ScaleX));
      // Each view on a cache of its own, to see what it reads.
      const auto relief = TileSetRelief::Build(set, options);
      ASSERT_TRUE(relief);
      EXPECT_EQ(relief->Overview()->Highest(), bigRelief->Overview()->Highest());
      RgbImage expected;
      bigRelief->Render(view, kBackground, expected);
      std::size_t wanted = 0;
      const RgbImage image = SetPicture(*relief, reader, view, &wanted);
      // Closer than the overview the picture comes from chunks read for it.
      EXPECT_EQ(wanted > 0, relief->LevelForView(view) < relief->Overview()->BaseLevel());
      ASSERT_EQ(image.Width, expected.Width);
      ASSERT_EQ(image.Height, expected.Height);
      EXPECT_EQ(image.Pixels, expected.Pixels);
    }
  }
}

// The whole set as orolith-convert draws it: the big tile's picture with
// the window outlined, at a size drawn from chunks and at one drawn from the
// overview.
TEST(TileSetRelief, WholePictureWithItsOutlineIsTheBigTiles) {
  test::TempDir tmp;
  const DemTileHeader big = BigHeader(64, 96);
  bench::WriteTile(tmp.Path().string(), "BIG", big, Blocky);
  bench::WriteSplitTile(tmp / "SET", big, Blocky, {17}, {30, 70});
  const auto set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  const auto relief = TileSetRelief::Build(set, {});
  ASSERT_TRUE(relief);
  const auto bigRelief = TileSetRelief::OfTile(LoadReliefPyramid(big, TileSamplePath(tmp / "BIG")));
  TileSetReader reader(set);
  for (const int size : {300, 40}) {
    SCOPED_TRACE(size);
    const Edges<float> window{NorthSouthEdgeAt(big, 5), NorthSouthEdgeAt(big, 40), WestEastEdgeAt(big, 10),
                            WestEastEdgeAt(big, 50)};
    const RgbImage expected = DrawWholeRelief(*bigRelief, size, window, nullptr);
    const RgbImage image = DrawWholeRelief(*relief, size, window, &reader);
    EXPECT_EQ(image.Pixels, expected.Pixels);
    EXPECT_NE(std::count(image.Pixels.begin(), image.Pixels.end(), kSelectionColour), 0);
  }
}

// Until its chunks arrive a close view shows the overview's samples.
TEST(TileSetRelief, MissingChunksAreDrawnFromTheOverview) {
  test::TempDir tmp;
  const DemTileHeader big = BigHeader(64, 96);
  bench::WriteSplitTile(tmp / "SET", big, Blocky, {33}, {49});
  const auto set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  const auto relief = TileSetRelief::Build(set, {});
  ASSERT_TRUE(relief);
  ASSERT_EQ(relief->Overview()->BaseLevel(), 1);
  const ReliefView view = View(2, 0, 0, 192, 128);
  RgbImage before;
  std::vector<ChunkKey> missing;
  relief->Render(view, kBackground, before, &missing);
  EXPECT_EQ(missing, (std::vector<ChunkKey>{{0, 0, 0}}));
  // The blocks are four samples wide, so the overview's every second sample
  // holds each sample's height: the stand-in is exact here.
  TileSetReader reader(set);
  EXPECT_EQ(SetPicture(*relief, reader, view).Pixels, before.Pixels);
  EXPECT_EQ(relief->Cache().Count(), 1u);
}

TEST(TileSetRelief, CacheStaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  auto chunk = [](int samples) {
    auto c = std::make_shared<Chunk>();
    c->Rows = 1;
    c->Cols = samples;
    c->Samples.assign(static_cast<std::size_t>(samples), 7);
    return c;
  };
  ChunkCache cache(1000);
  for (int i = 0; i < 4; ++i) cache.Insert({0, 0, i}, chunk(100));  // 200 bytes each
  EXPECT_EQ(cache.Bytes(), 800u);
  EXPECT_NE(cache.Find({0, 0, 0}), nullptr);  // now the most recently used
  cache.Insert({0, 0, 4}, chunk(100));
  cache.Insert({0, 0, 5}, chunk(100));
  EXPECT_LE(cache.Bytes(), 1000u);
  EXPECT_EQ(cache.Count(), 5u);
  EXPECT_EQ(cache.Find({0, 0, 1}), nullptr);  // the oldest went
  EXPECT_NE(cache.Find({0, 0, 0}), nullptr);
  cache.Insert({1, 0, 0}, chunk(600));  // larger than the bound alone
  EXPECT_EQ(cache.Find({1, 0, 0}), nullptr);
  EXPECT_LE(cache.Bytes(), 1000u);

  // A relief whose cache holds six full chunks, shown close up all over a
  // set ten chunks wide: the cache never passes its bound, and each view,
  // three chunks at most, is whole once its chunks are read.
  test::TempDir tmp;
  const DemTileHeader wide = BigHeader(300, 2560);
  bench::WriteSplitTile(tmp / "SET", wide, Rough, {150}, {1000, 2000});
  const auto set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  TileSetRelief::Options options;
  options.CacheBytes = 6 * 256 * 256 * 2;
  const auto relief = TileSetRelief::Build(set, options);
  ASSERT_TRUE(relief);
  TileSetReader reader(set);
  for (int x = 0; x + 300 <= 2560; x += 130) {
    SCOPED_TRACE(x);
    const ReliefView view = View(1, -x, 0, 300, 200);
    EXPECT_EQ(relief->LevelForView(view), 0);
    SetPicture(*relief, reader, view);
    EXPECT_LE(relief->Cache().Bytes(), relief->Cache().MaxBytes());
    EXPECT_LE(relief->Cache().Count(), 6u);
  }
  // A view that would want more than half the cache is drawn coarser.
  EXPECT_GT(relief->LevelForView(View(1, 0, 0, 900, 300)), 0);
}

// What reaches the file system's reads, by the file read.
class ReadCounter : public sys::Calls {
 public:
  ReadCounter() { previous_ = sys::InstallCalls(this); }
  ~ReadCounter() override { sys::InstallCalls(previous_); }
  int Open(const char* path, int flags, mode_t mode) override {
    const int fd = sys::Calls::Open(path, flags, mode);
    std::lock_guard lock(mutex_);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    const ssize_t n = sys::Calls::Read(fd, data, size);
    Count(fd, n);
    return n;
  }
  ssize_t Pread(int fd, void* data, std::size_t size, off_t at) override {
    const ssize_t n = sys::Calls::Pread(fd, data, size, at);
    Count(fd, n);
    return n;
  }
  std::map<std::string, std::uint64_t> BytesRead() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  void Count(int fd, ssize_t n) {
    std::lock_guard lock(mutex_);
    if (n > 0) bytes_[paths_[fd]] += static_cast<std::uint64_t>(n);
  }
  sys::Calls* previous_;
  mutable std::mutex mutex_;
  std::map<int, std::string> paths_;
  std::map<std::string, std::uint64_t> bytes_;
};

// Loading a set for the preview reads part of each tile, never one whole;
// the same samples as a single tile are read whole, as a tile always was,
// and its relief holds them all.
TEST(TileSetRelief, LoadingReadsEveryTileOfASetOnlyInPartAndASingleTileWhole) {
  test::TempDir tmp;
  const DemTileHeader big = BigHeader(64, 96);
  bench::WriteSplitTile(tmp / "SET", big, Rough, {5, 40}, {7, 50});
  const auto set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  {
    ReadCounter counter;
    const auto relief = TileSetRelief::Load(set, {});
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->Set(), set);
    EXPECT_GE(relief->Overview()->BaseLevel(), 1);
    const std::map<std::string, std::uint64_t> read = counter.BytesRead();
    for (const SetTile& tile : set->Tiles()) {
      SCOPED_TRACE(tile.SamplePath);
      const std::uint64_t size = std::filesystem::file_size(tile.SamplePath);
      ASSERT_TRUE(read.count(tile.SamplePath));
      EXPECT_GT(read.at(tile.SamplePath), 0u);
      EXPECT_LT(read.at(tile.SamplePath), size);
    }
  }
  EXPECT_STREQ(TileSetRelief::LoadingText(*set), "Reading an overview of the tiles...");

  const std::string samples = TileSamplePath(bench::WriteTile(tmp.Path().string(), "BIG", big, Rough));
  const auto tile = TileSet::SingleTile(big, samples);
  {
    ReadCounter counter;
    const auto relief = TileSetRelief::Load(tile, {});
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->Set(), nullptr);
    EXPECT_EQ(relief->Overview()->BaseLevel(), 0);
    EXPECT_EQ(counter.BytesRead().at(samples), std::filesystem::file_size(samples));
  }
  EXPECT_STREQ(TileSetRelief::LoadingText(*tile), "Reading the tile's samples...");
  try {
    TileSetRelief::Load(TileSet::SingleTile(big, tmp / "missing.dem"), {});
    ADD_FAILURE() << "a missing tile loaded";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Can not open file");
  }
}

TEST(TileSetRelief, SelectionAcrossTheBoxEastEdgeIsDrawnInTwoParts) {
  struct Case {
    const char* name;
    Edges<double> edges;
    std::int64_t turn;
    std::vector<SelectionPart> parts;
  } cases[] = {
      {"a box that does not wrap", {1, 5, 30, 45}, 0, {{{1, 5, 30, 45}}}},
      {"inside the box", {1, 5, 10, 20}, 40, {{{1, 5, 10, 20}}}},
      {"on the box's east edge", {1, 5, 30, 40}, 40, {{{1, 5, 30, 40}}}},
      {"across it", {1, 5, 30, 45}, 40, {{{1, 5, 30, 40}, false, true}, {{1, 5, 0, 5}, true, false}}},
      // SRTM's repeated 180th meridian: the box's last column is its first
      // one a turn on, which the western part holds already.
      {"across a repeated column", {1, 5, 30, 45}, 39,
       {{{1, 5, 30, 40}, false, true}, {{1, 5, 1, 6}, true, false}}},
      {"wholly past it", {1, 5, 40, 48}, 40, {{{1, 5, 0, 8}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SelectionPart> parts = SelectionParts(c.edges, 40, c.turn);
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Edges<double> &got = parts[i].Offsets, &want = c.parts[i].Offsets;
      EXPECT_EQ(std::tie(got.North, got.South, got.West, got.East),
                std::tie(want.North, want.South, want.West, want.East));
      EXPECT_EQ(parts[i].WestOpen, c.parts[i].WestOpen);
      EXPECT_EQ(parts[i].EastOpen, c.parts[i].EastOpen);
    }
  }

  // Outlined a pixel a sample: no line along the box's edges where the
  // selection goes on round the globe.
  RgbImage image;
  image.Resize(40, 10);
  std::fill(image.Pixels.begin(), image.Pixels.end(), kBackground);
  const ReliefView view = View(1, 0, 0, 40, 10);
  for (const SelectionPart& part : SelectionParts({1, 5, 30, 45}, 40, 40)) DrawSelectionOutline(image, view, part);
  auto magenta = [&](int x, int y) { return image.At(x, y) == kSelectionColour; };
  EXPECT_TRUE(magenta(30, 3));   // the western edge
  EXPECT_FALSE(magenta(39, 3));  // the box's east edge
  EXPECT_FALSE(magenta(0, 3));   // its west edge
  EXPECT_TRUE(magenta(4, 3));    // the eastern edge, a turn west
  for (const int x : {30, 35, 39, 0, 2, 4}) {
    EXPECT_TRUE(magenta(x, 1)) << x;  // north
    EXPECT_TRUE(magenta(x, 4)) << x;  // south
  }
  EXPECT_FALSE(magenta(20, 1));
}

}  // namespace
}  // namespace orolith
