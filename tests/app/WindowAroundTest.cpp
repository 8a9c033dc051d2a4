#include "app/WindowAround.h"

#include <gtest/gtest.h>

#include "conversion/SelectionWindow.h"
#include "app/TileEdges.h"
#include "platform/Errors.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

// On a sphere of 6371.0088 km a degree of latitude is 111.19508 km, and a
// degree of longitude at 60 degrees half of that.
TEST(BoxAround, KilometresOnTheSphere) {
  const LatLonBox equator = BoxAround(0, 10, {2 * 111.19508, 2 * 111.19508, SizeUnit::Kilometres});
  EXPECT_NEAR(equator.North, 1, 1e-6);
  EXPECT_NEAR(equator.South, -1, 1e-6);
  EXPECT_NEAR(equator.West, 9, 1e-6);
  EXPECT_NEAR(equator.East, 11, 1e-6);
  // East and west along the parallel: the same kilometres span twice the
  // degrees at 60 degrees.
  const LatLonBox north = BoxAround(60, -20, {111.19508, 2 * 111.19508, SizeUnit::Kilometres});
  EXPECT_NEAR(north.North, 61, 1e-6);
  EXPECT_NEAR(north.South, 59, 1e-6);
  EXPECT_NEAR(north.West, -21, 1e-6);
  EXPECT_NEAR(north.East, -19, 1e-6);
}

TEST(BoxAround, DegreesAndPoles) {
  const LatLonBox box = BoxAround(49.5, 6, {0.5, 0.25, SizeUnit::Degrees});
  EXPECT_DOUBLE_EQ(box.North, 49.625);
  EXPECT_DOUBLE_EQ(box.South, 49.375);
  EXPECT_DOUBLE_EQ(box.West, 5.75);
  EXPECT_DOUBLE_EQ(box.East, 6.25);
  // Every longitude lies within a kilometre of the pole.
  for (double pole : {90.0, -90.0}) {
    const LatLonBox polar = BoxAround(pole, 30, {2, 2, SizeUnit::Kilometres});
    EXPECT_LE(polar.West, -180) << pole;
    EXPECT_GE(polar.East, 360) << pole;
    EXPECT_NEAR(polar.North - polar.South, 2 / 111.19508, 1e-6) << pole;
  }
}

// 8 rows by 10 columns a quarter degree apart, the north-west sample at
// 50 N, 6 E: every position is exact in binary.
DemTileHeader QuarterDegreeTile() { return test::TileHeaderOf(8, 10, 50, 6, 0.25, 0.25); }

struct Case {
  const char* what;
  LatLonBox box;
  std::int64_t north, south, west, east;  // boundaries
  const char* cut;
};

// A sample's cell is centred on its position: rows at 50, 49.75, ... 48.25
// with cells 0.125 north and south of them, columns at 6, 6.25, ... 8.25
// with cells 0.125 west and east. Boundaries as TileWindow counts them.
TEST(TileWindowOf, TakesTheSamplesWhoseCellsReachIntoTheBox) {
  const DemTileHeader h = QuarterDegreeTile();
  const Case cases[] = {
      // Edges on sample positions: exactly the samples inside, rows 3..5
      // (49.5 .. 49.0) and columns 3..5 (6.5 .. 7.0).
      {"on positions", {49.5, 49.0, 6.5, 7.0}, 2, 5, 2, 5, ""},
      // Within half a step: row 3's cell reaches down to 49.375, row 5's up
      // to 49.125; column 3's east to 6.625, column 5's west to 6.875.
      {"between positions", {49.4, 49.1, 6.6, 6.9}, 2, 5, 2, 5, ""},
      // Just more than half a step: those cells end short of the box.
      {"half a step short", {49.37, 49.13, 6.63, 6.87}, 3, 4, 3, 4, ""},
      // A box narrower than a sample still takes the one it lies in.
      {"inside one cell", {49.45, 49.4, 6.55, 6.6}, 2, 3, 2, 3, ""},
      // Edges on the borders of row 3's and column 3's cell: that cell alone.
      {"on cell borders", {49.625, 49.375, 6.375, 6.625}, 2, 3, 2, 3, ""},
      // No thicker than a line on a border: the cell south and east of it.
      {"a line on a border", {49.625, 49.625, 6.375, 6.375}, 2, 3, 2, 3, ""},
      {"the whole tile", {50, 48.25, 6, 8.25}, 0, 8, 0, 10, ""},
      // The tile's cells reach half a step past its outer samples.
      {"the tile's cells", {50.125, 48.125, 5.875, 8.375}, 0, 8, 0, 10, ""},
      // Only the last row's and column's cells reach into the box.
      {"south-east corner", {48.2, 40, 8.3, 9}, 7, 8, 9, 10, "The window was cut at the tile's southern and eastern edges."},
      {"north-west", {51, 49.6, 5, 6.3}, 0, 3, 0, 2, "The window was cut at the tile's northern and western edges."},
      {"west only", {49.5, 49.0, 5.8, 6.5}, 2, 5, 0, 3, "The window was cut at the tile's western edge."},
      {"all round", {60, 40, 0, 10}, 0, 8, 0, 10,
       "The window was cut at the tile's northern, southern, western and eastern edges."},
  };
  for (const Case& c : cases) {
    const TileWindow w = TileWindowOf(h, c.box);
    EXPECT_EQ(w.NorthBoundary, c.north) << c.what;
    EXPECT_EQ(w.SouthBoundary, c.south) << c.what;
    EXPECT_EQ(w.WestBoundary, c.west) << c.what;
    EXPECT_EQ(w.EastBoundary, c.east) << c.what;
    EXPECT_EQ(w.CutMessage, c.cut) << c.what;
    // The values lie on the positions of the first sample taken and of the
    // one past the last, as the drag puts them, and the selection from them
    // takes rows north + 1 .. south and columns west + 1 .. east (the last
    // index exclusive, as the grids count it).
    EXPECT_EQ(w.North, NorthSouthEdgeAt(h, c.north)) << c.what;
    EXPECT_EQ(w.East, WestEastEdgeAt(h, c.east)) << c.what;
    const SelectionWindow s = ComputeSelectionWindow(h, w.North, w.South, w.West, w.East);
    EXPECT_EQ(s.FirstRow, c.north + 1) << c.what;
    EXPECT_EQ(s.LastRow - 1, c.south) << c.what;
    EXPECT_EQ(s.FirstCol, c.west + 1) << c.what;
    EXPECT_EQ(s.LastCol - 1, c.east) << c.what;
  }
}

TEST(TileWindowOf, RefusesABoxBesideTheTile) {
  const DemTileHeader h = QuarterDegreeTile();
  const LatLonBox beside[] = {
      {49, 48, 8.4, 9},        // east of it: the last column's cell ends at 8.375
      {49, 48, 8.375, 9},      // on that border
      {49, 48, 4, 5.87},       // west: the first column's cell starts at 5.875
      {52, 50.13, 6, 7},       // north: the first row's cell ends at 50.125
      {50.2, 50.125, 6, 7},    // on that border
      {48.12, 46, 6, 7},       // south: the last row's cell ends at 48.125
      {NAN, 48, 6, 7},
  };
  for (const LatLonBox& box : beside) {
    try {
      TileWindowOf(h, box);
      ADD_FAILURE() << box.North << " " << box.South << " " << box.West << " " << box.East << " was taken";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "The window around the point lies beyond the tile: it holds no sample");
    }
  }
  DemTileHeader zeroStep = h;
  zeroStep.StepLon = 0;
  EXPECT_THROW(TileWindowOf(zeroStep, {49, 48, 6, 7}), Error);
}

// A set's box round the globe, one degree a sample: 180 rows by 360 columns,
// the north-west sample at 90 N, 180 W, so the last column lies at 179 E.
TEST(TileWindowOf, RoundTheGlobeTheWindowCrossesTheAntimeridian) {
  const DemTileHeader h = test::TileHeaderOf(180, 360, 90, -180, 1, 1);
  const WindowFrame globe{"set", 360};
  const struct {
    const char* what;
    LatLonBox box;
    std::int64_t west, east;
  } cases[] = {
      // Columns 359 (178 E) to 362 (181 E, one turn past 179 W), whose
      // cells reach from 177.5 to 181.5.
      {"given east", {10, 9, 178.2, 181.3}, 358, 362},
      {"given west", {10, 9, -181.8, -178.7}, 358, 362},
      {"a turn away", {10, 9, 538.2, 541.3}, 358, 362},
      // Wider than a turn: one turn from where its west edge falls.
      {"wider than the globe", {10, 9, -200, 200}, 340, 700},
  };
  for (const auto& c : cases) {
    const TileWindow w = TileWindowOf(h, c.box, globe);
    EXPECT_EQ(w.WestBoundary, c.west) << c.what;
    EXPECT_EQ(w.EastBoundary, c.east) << c.what;
    EXPECT_EQ(w.CutMessage, "") << c.what;
    EXPECT_EQ(w.West, WestEastEdgeAt(h, c.west)) << c.what;
    EXPECT_EQ(w.East, WestEastEdgeAt(h, c.east)) << c.what;
  }
  // The edits take the window past the box's east edge as it stands.
  const TileWindow across = TileWindowOf(h, {10, 9, 178.2, 181.3}, globe);
  EXPECT_FLOAT_EQ(across.East, 182);
  EXPECT_LE(across.East, EdgesForTile(h, true).East.MaxValue());
  const SelectionWindow s = ComputeSelectionWindow(h, across.North, across.South, across.West, across.East);
  EXPECT_EQ(s.FirstCol, 359);
  EXPECT_EQ(s.LastCol - 1, 362);

  // The same box on the same box that does not wrap is cut, and the user is
  // told of the set's edges, not a tile's.
  EXPECT_EQ(TileWindowOf(h, {10, 9, 178.2, 181.3}, {"set", 0}).CutMessage,
            "The window was cut at the set's eastern edge.");
  EXPECT_EQ(TileWindowOf(h, {95, 89.5, 0, 1}, globe).CutMessage, "The window was cut at the set's northern edge.");
  try {
    TileWindowOf(h, {-91, -95, 0, 1}, globe);
    ADD_FAILURE() << "a box south of the globe was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The window around the point lies beyond the set: it holds no sample");
  }
}

// 20 km around 49 36' N, 6 7' E on the sample tile (LUX30's header): the box
// 49.5101 .. 49.6899 N, 5.97791 .. 6.25543 E reaches into the cells of the
// samples from 49.6875 to 49.5125 N (rows 61 .. 82) and from 5.979167 to
// 6.254167 E (columns 29 .. 62). The sample at 49.695833 has its cell from
// 49.6917 up, north of the box; the one at 5.970833 its cell up to 5.975.
TEST(TileWindowOf, TwentyKilometresAroundAPointOfTheSampleTile) {
  const DemTileHeader h = test::SmallTileHeader(90, 95);
  const LatLonBox box = BoxAround(49.6, 6 + 7 / 60.0, {20, 20, SizeUnit::Kilometres});
  EXPECT_NEAR(box.North, 49.68993, 1e-5);
  EXPECT_NEAR(box.South, 49.51007, 1e-5);
  EXPECT_NEAR(box.West, 5.97791, 1e-5);
  EXPECT_NEAR(box.East, 6.25542, 1e-5);
  const TileWindow w = TileWindowOf(h, box);
  EXPECT_EQ(w.CutMessage, "");
  EXPECT_EQ(w.NorthBoundary, 60);
  EXPECT_EQ(w.SouthBoundary, 82);
  EXPECT_EQ(w.WestBoundary, 28);
  EXPECT_EQ(w.EastBoundary, 62);
  EXPECT_NEAR(RowLatitude(h, w.NorthBoundary + 1), 49.6875, 1e-9);
  EXPECT_NEAR(RowLatitude(h, w.SouthBoundary), 49.5125, 1e-9);
  EXPECT_NEAR(ColumnLongitude(h, w.WestBoundary + 1), 5.979167, 1e-6);
  EXPECT_NEAR(ColumnLongitude(h, w.EastBoundary), 6.254167, 1e-6);
}

}  // namespace
}  // namespace orolith
