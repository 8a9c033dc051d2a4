// Both conversions over tile sets against one tile holding the same samples:
// the same bytes, whatever the window; across the 180th meridian one
// continuous window; a grid no reader could hold refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "platform/NumberFormat.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

class TileSetConversion : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }

  std::string Text(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges, int rowStep = 0,
                   int colStep = 0) {
    const std::string out = tmp / "out.txt";
    TextSink sink(out);
    for (const std::string& failure :
         RunConversion({source, edges, TextSteps{rowStep, colStep}, {}}, sink, nullptr, stop).Errors)
      ADD_FAILURE() << failure;
    return ReadFile(out);
  }

  std::string Grid(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges) {
    const std::string out = tmp / "out.grd";
    SurferGridSink sink(out);
    const ConversionOutcome outcome = RunConversion({source, edges, std::nullopt, {}}, sink, nullptr, stop);
    if (outcome.Result != ConversionResult::Written) {
      ADD_FAILURE() << (outcome.Errors.empty() ? "failed" : outcome.Errors.front());
      return {};
    }
    return ReadFile(out);
  }

  TempDir tmp;
  const std::atomic<bool> stop{false};
};

// The edges a user types to take samples r1 .. r2 and c1 .. c2 of header
// (1-based, as the text conversion takes them): each edge on its sample's
// position, rounded to a float.
Edges<float> EdgesOnSamples(const DemTileHeader& h, int r1, int r2, int c1, int c2) {
  return {static_cast<float>(RowLatitude(h, r1)), static_cast<float>(RowLatitude(h, r2)),
          static_cast<float>(ColumnLongitude(h, c1)), static_cast<float>(ColumnLongitude(h, c2))};
}

// The edges a user types, as the spin edits of the loaded tile hold them.
Edges<float> Typed(const DemTileHeader& h, float north, float south, float west, float east) {
  const TileEdgeSetup loaded = EdgesForTile(h);
  return {WrittenEdgeValue(loaded.North, north), WrittenEdgeValue(loaded.South, south),
          WrittenEdgeValue(loaded.West, west), WrittenEdgeValue(loaded.East, east)};
}

// A 30-second tile cut into twelve tiles of different sizes: every window,
// across the cuts or not, converts to the bytes of the same window of the
// tile itself.
TEST_F(TileSetConversion, SplitTileGivesTheTilesBytes) {
  DemTileHeader big = bench::FullSizeTileHeader();
  big.NumRow = 37;
  big.NumCol = 53;
  auto height = [](int r, int k) { return (r * 7 + k * 3) % 11 == 0 ? -9999 : 200 + r * 10 + k; };
  const std::string bigDir = bench::WriteTile(tmp.Path().string(), "BIG", big, height);
  bench::WriteSplitTile(tmp / "SET", big, height, {10, 29}, {7, 30, 31});
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "SET");
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 12u);
  DemTileHeader loaded;
  ReadTileHeader(TileHeaderPath(bigDir), loaded);
  const std::shared_ptr<const TileSet> tile = TileSet::SingleTile(loaded, TileSamplePath(bigDir));

  struct Case {
    Edges<float> edges;
    int rowStep, colStep;
  };
  const Case cases[] = {
      {EdgesForTile(loaded).Values(), 0, 0},                 // the whole box, as loaded
      {EdgesOnSamples(loaded, 8, 12, 5, 9), 0, 0},           // a corner where four tiles meet
      {EdgesOnSamples(loaded, 1, 37, 30, 31), 0, 0},         // down the one-column tile
      {EdgesOnSamples(loaded, 3, 35, 2, 50), 1, 2},          // thinned out across every cut
      {EdgesOnSamples(loaded, 28, 30, 29, 32), 0, 0},        // a few samples around a cut
      {Typed(loaded, 90, -90, -180, 180), 0, 0},             // held to the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.edges.North) + " " + std::to_string(c.edges.South) + " " +
                 std::to_string(c.edges.West) + " " + std::to_string(c.edges.East));
    const std::string expectedText = Text(tile, c.edges, c.rowStep, c.colStep);
    EXPECT_FALSE(expectedText.empty());
    EXPECT_EQ(Text(set, c.edges, c.rowStep, c.colStep), expectedText);
    const std::string expectedGrid = Grid(tile, c.edges);
    EXPECT_GT(expectedGrid.size(), 56u);
    EXPECT_TRUE(Grid(set, c.edges) == expectedGrid);
  }
}

// SRTM tiles meeting at a corner convert as one tile of their samples would,
// the shared rows and columns once; so do windows of the 3-second tiles.
TEST_F(TileSetConversion, SrtmTilesGiveOneTilesBytes) {
  const std::string dir = tmp / "SRTM";
  fs::create_directories(dir);
  // Heights of the whole box (2401 x 2401 from 50 N, 6 E), so that the
  // shared edges agree.
  auto height = [](int r, int c) { return (r + c) % 97 == 0 ? -32768 : (r * 13 + c * 7) % 3000 - 100; };
  const struct {
    const char* name;
    int row, col;
  } tiles[] = {{"N49E006.hgt", 0, 0}, {"N49E007.hgt", 0, 1200}, {"N48E006.hgt", 1200, 0}, {"N48E007.hgt", 1200, 1200}};
  for (const auto& t : tiles)
    bench::WriteSrtmFile(dir + "/" + t.name, 1201, [&](int r, int k) { return height(t.row + r - 1, t.col + k - 1); });
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
  ASSERT_TRUE(set);

  const std::string one = tmp / "one.dem";
  DemTileHeader h = set->Box();
  ASSERT_EQ(h.NumRow, 2401);
  bench::WriteTileFiles(tmp / "one.hdr", one, h, [&](int r, int k) { return height(r - 1, k - 1); });
  const std::shared_ptr<const TileSet> tile = TileSet::SingleTile(h, one);

  for (const Edges<float>& edges : {EdgesOnSamples(h, 1190, 1210, 1195, 1207), EdgesOnSamples(h, 1, 30, 1180, 1220),
                                  Edges<float>{49.01f, 48.99f, 6.99f, 7.01f}}) {
    SCOPED_TRACE(std::to_string(edges.North) + " " + std::to_string(edges.West));
    const std::string text = Text(tile, edges);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    EXPECT_EQ(Text(set, edges), text);
    EXPECT_TRUE(Grid(set, edges) == Grid(tile, edges));
  }
}

struct Line {
  double lat, lon;
  int height;
};

std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    Line l{};
    char comma1, comma2;
    std::istringstream fields(line);
    fields >> l.lat >> comma1 >> l.lon >> comma2 >> l.height;
    lines.push_back(l);
  }
  return lines;
}

// Nodes of a grid file, row after row from the south.
std::vector<float> Nodes(const std::string& grid) {
  std::vector<float> nodes((grid.size() - 56) / 4);
  std::memcpy(nodes.data(), grid.data() + 56, nodes.size() * 4);
  return nodes;
}

int U16(const std::string& grid, std::size_t at) {
  return static_cast<unsigned char>(grid[at]) | static_cast<unsigned char>(grid[at + 1]) << 8;
}

double Field(const std::string& grid, std::size_t at) {
  double v;
  std::memcpy(&v, grid.data() + at, 8);
  return v;
}

// On the global 30" layout made coarse, a window from 170 E to 190 E is the
// window up to the date line and the one after it joined, its longitudes
// growing on past 180.
TEST_F(TileSetConversion, WrappingWindowIsItsHalvesJoined) {
  bench::WriteGlobalSet(tmp / "GLOBE", 2.5, [](int r, int c) { return c % 17 == 5 ? -9999 : r * 1000 + c; });
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(tmp / "GLOBE");
  ASSERT_TRUE(set && set->Wraps());
  const TileEdgeSetup loaded = EdgesForTile(set->Box(), true);
  const float east = loaded.East.TileEdge, west = loaded.West.TileEdge;  // 181.25 and -180
  // 190 stays 190: the eastern edge may go a turn past the box.
  EXPECT_EQ(WrittenEdgeValue(loaded.East, 190), 190);
  const float north = 60, south = 20;

  // Text: one row of the wrapped window is the row up to 180 and the row
  // from -180 on, 360 added to its longitudes.
  const std::vector<Line> wrapped = Lines(Text(set, {north, south, 170, 190}));
  const std::vector<Line> before = Lines(Text(set, {north, south, 170, 180}));
  const std::vector<Line> after = Lines(Text(set, {north, south, west, -170}));
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(wrapped.size(), before.size() + after.size());
  std::size_t b = 0, a = 0;
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    SCOPED_TRACE(i);
    const bool fromBefore = b < before.size() && (a >= after.size() || before[b].lat >= after[a].lat);
    const Line expected = fromBefore ? before[b++] : Line{after[a].lat, after[a].lon + 360, after[a++].height};
    EXPECT_EQ(wrapped[i].lat, expected.lat);
    EXPECT_NEAR(wrapped[i].lon, expected.lon, 1e-9);
    EXPECT_EQ(wrapped[i].height, expected.height);
    if (i > 0 && wrapped[i].lat == wrapped[i - 1].lat) {
      EXPECT_GT(wrapped[i].lon, wrapped[i - 1].lon);
    }
  }

  // Grid: one grid whose rows are the rows of the two halves joined, and
  // whose header runs from 168.75 to 186.25.
  const std::string grid = Grid(set, {north, south, 170, 190});
  const std::string left = Grid(set, {north, south, 170, east});
  const std::string right = Grid(set, {north, south, west, -170});
  ASSERT_FALSE(grid.empty());
  EXPECT_EQ(Field(grid, 8), 168.75);
  EXPECT_EQ(Field(grid, 16), 186.25);
  const int cols = U16(grid, 4), rows = U16(grid, 6), leftCols = U16(left, 4), rightCols = U16(right, 4);
  EXPECT_EQ(leftCols, 5);
  ASSERT_EQ(cols, leftCols + rightCols);
  const std::vector<float> nodes = Nodes(grid), l = Nodes(left), r = Nodes(right);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col)
      EXPECT_EQ(nodes[static_cast<std::size_t>(row * cols + col)],
                col < leftCols ? l[static_cast<std::size_t>(row * leftCols + col)]
                               : r[static_cast<std::size_t>(row * rightCols + col - leftCols)])
          << row << "," << col;
}

// A grid more than 32767 nodes wide is refused before any file is made (the
// whole turn of a set from 180 W to 180 E: the 180th meridian once); the
// text conversion has no such limit.
TEST_F(TileSetConversion, WideWindows) {
  const std::string dir = tmp / "DATELINE";
  fs::create_directories(dir);
  bench::WriteSrtmFile(dir + "/S17E179.hgt", 1201, [](int r, int k) { return r + k; });
  bench::WriteSrtmFile(dir + "/S17W180.hgt", 1201, [](int r, int k) { return 5000 + r + k; });
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
  ASSERT_TRUE(set);
  const Edges<float> whole = EdgesForTile(set->Box(), set->Wraps()).Values();
  try {
    PlanConversion({set, whole, std::nullopt, {}});
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "A grid holds at most 32767 columns and 32767 rows: the selected window has 432000 columns and 1201 rows");
  }
  EXPECT_FALSE(fs::exists(tmp / "out.grd"));

  // One row of a whole turn, 432000 columns (the box's last, 180 E, is its
  // first again), and the same row in two windows.
  const std::string out = tmp / "row.txt";
  auto row = [&](std::int64_t first, std::int64_t last) {
    TextSink sink(out, '.');
    const ConversionPlan plan = PlanConversion(set, Window{whole, {600, 600, first, last}}, TextSteps{0, 0});
    for (const std::string& failure : RunConversion(plan, {}, sink, nullptr, stop).Errors) ADD_FAILURE() << failure;
    return ReadFile(out);
  };
  const std::string all = row(1, 432001);
  EXPECT_EQ(Lines(all).size(), 1201u + 1200u);
  const std::string west = row(1, 200000), east = row(200001, 432000);
  EXPECT_EQ(Lines(west).size(), 1201u);
  EXPECT_TRUE(all == west + east);
  EXPECT_EQ(Lines(row(200001, 432001)).back().lon, 180);  // within a turn 180 E is there
}

}  // namespace
}  // namespace orolith
