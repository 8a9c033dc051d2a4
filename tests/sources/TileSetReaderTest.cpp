#include "sources/TileSetReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "sources/SrtmTile.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::int16_t kNoData = -9999;

using bench::HeaderAt;

std::vector<std::int16_t> ReadBlock(TileSetReader& reader, const SampleBlock& b) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(b.Rows * b.Cols), 12345);
  reader.Read(b, out.data());
  return out;
}

// What a block holds, from the heights of the box by 0-based row and column
// (columns brought into the box as the set does; off it, no-data).
std::vector<std::int16_t> Expected(const TileSet& set, const SampleBlock& b,
                                   const std::function<int(std::int64_t, std::int64_t)>& height) {
  std::vector<std::int16_t> out;
  for (std::int64_t i = 0; i < b.Rows; ++i)
    for (std::int64_t j = 0; j < b.Cols; ++j) {
      const std::int64_t r = b.Row + i * b.RowStride, c = set.BoxColumn(b.Col + j * b.ColStride);
      out.push_back(r < 0 || r >= set.Box().NumRow || c < 0 ? set.Box().BrackCode
                                                              : static_cast<std::int16_t>(height(r, c)));
    }
  return out;
}

std::string Describe(const SampleBlock& b) {
  return "rows " + std::to_string(b.Row) + " x" + std::to_string(b.Rows) + " /" + std::to_string(b.RowStride) +
         ", cols " + std::to_string(b.Col) + " x" + std::to_string(b.Cols) + " /" + std::to_string(b.ColStride);
}

// Counts what reaches the file system's reads and opens.
class CountingCalls : public sys::Calls {
 public:
  CountingCalls() { previous_ = sys::InstallCalls(this); }
  ~CountingCalls() override { sys::InstallCalls(previous_); }
  ssize_t Pread(int fd, void* data, std::size_t size, off_t at) override {
    bytes += size;
    return sys::Calls::Pread(fd, data, size, at);
  }
  std::atomic<std::size_t> bytes{0};

 private:
  sys::Calls* previous_;
};

int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A tile cut into parts of different sizes reads as the tile itself, for
// any block: across the cuts, with strides, reaching off the box.
TEST(TileSetReader, SplitTileReadsAsTheWholeTile) {
  TempDir tmp;
  const DemTileHeader big = HeaderAt(37, 53, 48.5, 3.25, 0.125);
  auto height = [](std::int64_t r, std::int64_t c) {
    return (r * 7 + c * 3) % 11 == 0 ? kNoData : static_cast<int>(r * 100 + c);
  };
  const auto sample = [&](int r, int k) { return height(r - 1, k - 1); };
  bench::WriteTile(tmp.Path().string(), "BIG", big, sample);
  bench::WriteSplitTile(tmp / "SET", big, sample, {10, 29}, {7, 30, 31});

  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 12u);
  EXPECT_EQ(set->Box().NumRow, big.NumRow);
  EXPECT_EQ(set->Box().NumCol, big.NumCol);
  EXPECT_EQ(set->Box().UpperLeftLat, big.UpperLeftLat);
  EXPECT_EQ(set->Box().UpperLeftLon, big.UpperLeftLon);
  const std::shared_ptr<const TileSet> single = TileSet::SingleTile(big, TileSamplePath(tmp / "BIG"));

  std::vector<SampleBlock> blocks = {
      {0, 0, 37, 53, 1, 1},   {8, 5, 4, 5, 1, 1},    {9, 6, 1, 1, 1, 1},   {0, 29, 37, 2, 1, 1},
      {-3, -2, 45, 60, 1, 1}, {1, 0, 12, 18, 3, 3},  {36, 52, 1, 1, 1, 1}, {40, 0, 2, 53, 1, 1},
      {5, 2, 30, 50, 2, 1},   {0, 0, 10, 14, 4, 4},
  };
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    SampleBlock b;
    b.Row = static_cast<int>(random() % 45) - 4;
    b.Col = static_cast<int>(random() % 60) - 4;
    b.RowStride = 1 + static_cast<int>(random() % 3);
    b.ColStride = 1 + static_cast<int>(random() % 3);
    b.Rows = 1 + static_cast<int>(random() % 20);
    b.Cols = 1 + static_cast<int>(random() % 30);
    blocks.push_back(b);
  }
  TileSetReader fromSet(set), fromTile(single);
  ASSERT_TRUE(fromSet.Open({0, 0, 37, 53}));
  ASSERT_TRUE(fromTile.Open({0, 0, 37, 53}));
  for (const SampleBlock& b : blocks) {
    SCOPED_TRACE(Describe(b));
    const std::vector<std::int16_t> expected = Expected(*set, b, height);
    EXPECT_EQ(ReadBlock(fromSet, b), expected);
    EXPECT_EQ(ReadBlock(fromTile, b), expected);
  }
  EXPECT_TRUE(fromSet.Close().empty());
}

// Where tiles overlap a height beats no-data and the tile first in name
// order wins; each tile's own code reads as the set's, and what no tile
// covers is no-data.
TEST(TileSetReader, OverlapRule) {
  TempDir tmp;
  const std::string dir = tmp / "SET";
  fs::create_directories(dir);
  // A covers rows and columns 0..3 of the box, B 2..5; B's no-data is -1.
  auto a = [](int r, int k) {
    if (r == 3 && k == 4) return static_cast<int>(kNoData);  // box (2, 3)
    if (r == 4 && k == 4) return static_cast<int>(kNoData);  // box (3, 3)
    if (r == 1 && k == 1) return -1;                         // a height for A, B's code
    return 10 * r + k;
  };
  auto b = [](int r, int k) {
    if (r == 2 && k == 1) return -1;  // box (3, 2)
    if (r == 2 && k == 2) return -1;  // box (3, 3)
    if (r == 4 && k == 4) return -1;  // box (5, 5)
    return 500 + 10 * r + k;
  };
  bench::WriteTileFiles(dir + "/A.hdr", dir + "/A.dem", HeaderAt(4, 4, 10, 20, 1), a);
  bench::WriteTileFiles(dir + "/B.hdr", dir + "/B.dem", HeaderAt(4, 4, 8, 22, 1, -1), b);
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
  ASSERT_TRUE(set);
  TileSetReader reader(set);
  const std::vector<std::int16_t> got = ReadBlock(reader, {0, 0, 6, 6});
  const std::int16_t N = kNoData;
  const std::vector<std::int16_t> expected = {
      -1, 12,  13,  14,  N,   N,    //
      21, 22,  23,  24,  N,   N,    //
      31, 32,  33,  512, 513, 514,  //
      41, 42,  43,  N,   523, 524,  //
      N,  N,   531, 532, 533, 534,  //
      N,  N,   541, 542, 543, N,    //
  };
  EXPECT_EQ(got, expected);
  // The same samples one at a time: no block's shape changes the rule.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(ReadBlock(reader, {r, c, 1, 1})[0], expected[static_cast<std::size_t>(r * 6 + c)]) << r << "," << c;
}

// On a set around the globe a block goes on past the east edge at the west
// edge, in either direction and with strides.
TEST(TileSetReader, WrapsAcrossTheDateLine) {
  TempDir tmp;
  auto height = [](std::int64_t r, std::int64_t c) { return static_cast<int>(r * 1000 + c); };
  bench::WriteGlobalSet(tmp / "GLOBE", 2.5, [&](int r, int c) { return height(r, c); });
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "GLOBE");
  ASSERT_TRUE(set);
  TileSetReader reader(set);
  for (const SampleBlock& b : std::vector<SampleBlock>{
           {10, 136, 5, 16, 1, 1}, {0, -5, 72, 10, 1, 1}, {3, 141, 4, 20, 2, 3}, {70, 100, 2, 300, 1, 1},
           {0, 0, 72, 144, 1, 1}, {30, 143, 1, 2, 1, 1}}) {
    SCOPED_TRACE(Describe(b));
    EXPECT_EQ(ReadBlock(reader, b), Expected(*set, b, height));
  }

  // SRTM tiles on either side of the line: the box holds the 180th
  // meridian twice, and going east from 180 E goes on at a step east of
  // 180 W.
  const std::string dateline = tmp / "DATELINE";
  fs::create_directories(dateline);
  constexpr int kEast = 359 * 1200;  // box column of 179 E
  bench::WriteSrtmFile(dateline + "/S17W180.hgt", 1201, [](int, int k) { return k - 1; });
  bench::WriteSrtmFile(dateline + "/S17E179.hgt", 1201, [](int, int k) { return 2000 + k - 1; });
  const std::shared_ptr<const TileSet> srtm = DiscoverTileSet(dateline);
  ASSERT_TRUE(srtm);
  auto srtmHeight = [](std::int64_t, std::int64_t c) {
    return c <= 1200 ? static_cast<int>(c) : c >= kEast ? static_cast<int>(2000 + c - kEast) : kSrtmNoData;
  };
  TileSetReader srtmReader(srtm);
  for (const SampleBlock& b : std::vector<SampleBlock>{{0, kEast + 1198, 3, 6, 1, 1},
                                                       {600, -3, 1, 6, 1, 1},
                                                       {1200, kEast + 1190, 1, 8, 1, 4}}) {
    SCOPED_TRACE(Describe(b));
    const std::vector<std::int16_t> expected = Expected(*srtm, b, srtmHeight);
    EXPECT_EQ(ReadBlock(srtmReader, b), expected);
  }
  EXPECT_EQ(ReadBlock(srtmReader, {0, kEast + 1199, 1, 4}), (std::vector<std::int16_t>{3199, 3200, 1, 2}));
}

// A block costs reads of its own rows and columns only, a whole tile no
// more than its file.
TEST(TileSetReader, ReadsOnlyWhatIsAsked) {
  TempDir tmp;
  const DemTileHeader h = HeaderAt(200, 300, 10, 10, 0.01);
  bench::WriteTile(tmp.Path().string(), "T", h, [](int r, int k) { return r + k; });
  TileSetReader reader(TileSet::SingleTile(h, TileSamplePath(tmp / "T")));
  ASSERT_TRUE(reader.Open({}));
  CountingCalls calls;
  std::vector<std::int16_t> got = ReadBlock(reader, {50, 100, 3, 4});
  EXPECT_EQ(got[0], 51 + 101);
  EXPECT_LE(calls.bytes, 3u * 4 * 2);
  calls.bytes = 0;
  ReadBlock(reader, {0, 100, 200, 150});  // half of each row: the rows are read through
  EXPECT_LE(calls.bytes, 200u * 300 * 2);
  calls.bytes = 0;
  got = ReadBlock(reader, {0, 0, 200, 300});
  EXPECT_EQ(calls.bytes, 200u * 300 * 2);
  EXPECT_EQ(got.back(), 200 + 300);
}

// Files are opened where the block is and read-only; one that cannot be
// opened or read is named.
TEST(TileSetReader, FilesThatFailAreNamed) {
  TempDir tmp;
  const DemTileHeader big = HeaderAt(8, 8, 10, 10, 0.5);
  const auto sample = [](int r, int k) { return r * 10 + k; };
  bench::WriteSplitTile(tmp / "SET", big, sample, {5}, {5});  // names: bb (north-west) .. aa (south-east)
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  const std::string nw = tmp / "SET/bb/bb.dem", se = tmp / "SET/aa/aa.dem";

  fs::remove(se);
  {
    TileSetReader reader(set);
    EXPECT_TRUE(reader.Open({0, 0, 4, 4}));  // the north-west tile alone
    EXPECT_EQ(ReadBlock(reader, {1, 1, 1, 1})[0], 22);
    EXPECT_TRUE(reader.Open({}));  // no area, no tile of a set
    EXPECT_FALSE(reader.Open({0, 0, 8, 8}));
    EXPECT_EQ(reader.UnopenedPath(), se);
    EXPECT_EQ(reader.OpenFailure(), "Can not open " + se + ": No such file or directory");
    try {
      ReadBlock(reader, {6, 6, 1, 1});
      ADD_FAILURE() << "no error";
    } catch (const SampleReadError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not open " + se + ": No such file or directory");
    }
  }
  EXPECT_FALSE(fs::exists(se));  // never created
  {
    // A single tile is opened whatever the area, and says what it always said.
    TileSetReader reader(TileSet::SingleTile(HeaderAt(4, 4, 10, 10, 0.5), se));
    EXPECT_FALSE(reader.Open({}));
    EXPECT_EQ(reader.UnopenedPath(), se);
    EXPECT_EQ(reader.OpenFailure(), kCannotOpenFile);
  }

  // A writer holds the north-west tile.
  const int writer = ::open(nw.c_str(), O_RDONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  {
    TileSetReader reader(set);
    EXPECT_FALSE(reader.Open({0, 0, 2, 2}));
    EXPECT_EQ(reader.UnopenedPath(), nw);
  }
  ::close(writer);

  fs::resize_file(nw, 4 * 4 * 2 - 1);
  {
    TileSetReader reader(set);
    try {
      reader.Open({0, 0, 2, 2});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "The sample file " + nw + " is too short: it holds 31 bytes, but 4 rows of 4 samples need 32 bytes");
    }
  }

  bench::WriteSplitTile(tmp / "SET", big, sample, {5}, {5});
  {
    test::ScriptedCalls calls;
    calls.FailOn("bb.dem", test::Call::Pread, 1, EIO);
    TileSetReader reader(set);
    ASSERT_TRUE(reader.Open({0, 0, 8, 8}));
    try {
      ReadBlock(reader, {0, 0, 8, 8});
      ADD_FAILURE() << "no error";
    } catch (const SampleReadError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not read " + nw + ": Input/output error");
    }
    // A tile cut short after it was opened.
    fs::resize_file(se, 6);
    try {
      ReadBlock(reader, {6, 6, 2, 2});
      ADD_FAILURE() << "no error";
    } catch (const SampleReadError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not read " + se + ": the file ends before its samples do");
    }
    EXPECT_TRUE(reader.Close().empty());
  }
}

// A set of more tiles than the reader keeps open reads whole all the same.
TEST(TileSetReader, ManyTilesFewDescriptors) {
  TempDir tmp;
  const DemTileHeader big = HeaderAt(27, 27, 10, 10, 0.5);
  std::vector<int> cuts;
  for (int i = 4; i <= 27; i += 3) cuts.push_back(i);  // 9 x 9 tiles of 3 x 3
  auto height = [](std::int64_t r, std::int64_t c) { return static_cast<int>(r * 100 + c); };
  bench::WriteSplitTile(tmp / "SET", big, [&](int r, int k) { return height(r - 1, k - 1); }, cuts, cuts);
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 81u);
  const int before = OpenDescriptors();
  TileSetReader reader(set);
  ASSERT_TRUE(reader.Open({0, 0, 27, 27}));
  EXPECT_LE(OpenDescriptors() - before, static_cast<int>(TileSetReader::kMaxOpenTiles));
  const SampleBlock all{0, 0, 27, 27};
  EXPECT_EQ(ReadBlock(reader, all), Expected(*set, all, height));
  EXPECT_LE(OpenDescriptors() - before, static_cast<int>(TileSetReader::kMaxOpenTiles));
  EXPECT_TRUE(reader.Close().empty());
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace orolith
