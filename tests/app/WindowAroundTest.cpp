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

TEST(TileWindowOf, TakesTheSamplesWhoseCellsTheBoxTouches) {
  const DemTileHeader h = QuarterDegreeTile();
  const Case cases[] = {
      // Edges on sample positions: exactly the samples inside, rows 3..5
      // (49.5 .. 49.0) and columns 3..5 (6.5 .. 7.0).
      {"on positions", {49.5, 49.0, 6.5, 7.0}, 2, 5, 2, 5, ""},
      // Between positions: row 3's cell (49.25, 49.5] and column 3's cell
      // [6.5, 6.75) reach into the box, row 5's (48.75, 49.0] does not.
      {"between positions", {49.4, 49.1, 6.6, 6.9}, 2, 4, 2, 4, ""},
      // A box narrower than a sample still takes the one it lies in.
      {"inside one cell", {49.45, 49.4, 6.55, 6.6}, 2, 3, 2, 3, ""},
      {"the whole tile", {50, 48.25, 6, 8.25}, 0, 8, 0, 10, ""},
      // Only the last row's and column's cells: the box's corner touches them.
      {"south-east corner", {48.25, 40, 8.25, 9}, 7, 8, 9, 10, "The window was cut at the tile's southern and eastern edges."},
      {"north-west", {51, 49.6, 5, 6.3}, 0, 2, 0, 2, "The window was cut at the tile's northern and western edges."},
      {"west only", {49.5, 49.0, 5.9, 6.5}, 2, 5, 0, 3, "The window was cut at the tile's western edge."},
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
    // The values are where the drag puts the same boundaries, and the
    // conversions take exactly rows north + 1 .. south and columns west + 1
    // .. east from them (the last index is exclusive).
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
      {49, 48, 8.5, 9},     // east of it: the last column's cell ends at 8.5
      {49, 48, 4, 5.9},     // west
      {52, 50.01, 6, 7},    // north
      {47, 46, 6, 7},       // south: the last row's cell ends above 48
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
      // Columns 359 (178 E) to 362 (181 E, one turn past 179 W).
      {"given east", {10, 9, 178.5, 181.5}, 358, 362},
      {"given west", {10, 9, -181.5, -178.5}, 358, 362},
      {"a turn away", {10, 9, 538.5, 541.5}, 358, 362},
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
  const TileWindow across = TileWindowOf(h, {10, 9, 178.5, 181.5}, globe);
  EXPECT_FLOAT_EQ(across.East, 182);
  EXPECT_LE(across.East, EdgesForTile(h, true).East.MaxValue());
  const SelectionWindow s = ComputeSelectionWindow(h, across.North, across.South, across.West, across.East);
  EXPECT_EQ(s.FirstCol, 359);
  EXPECT_EQ(s.LastCol - 1, 362);

  // The same box on the same box that does not wrap is cut, and the user is
  // told of the set's edges, not a tile's.
  EXPECT_EQ(TileWindowOf(h, {10, 9, 178.5, 181.5}, {"set", 0}).CutMessage,
            "The window was cut at the set's eastern edge.");
  EXPECT_EQ(TileWindowOf(h, {95, 89.5, 0, 1}, globe).CutMessage, "The window was cut at the set's northern edge.");
  try {
    TileWindowOf(h, {-91, -95, 0, 1}, globe);
    ADD_FAILURE() << "a box south of the globe was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "The window around the point lies beyond the set: it holds no sample");
  }
}

// The window around a point of the sample tile (LUX30's header): 20 km
// around 49 36' N, 6 7' E holds every sample within 10 km north, south,
// east and west, and one more row and column only where their cells reach
// into the box.
TEST(TileWindowOf, TwentyKilometresAroundAPointOfTheSampleTile) {
  const DemTileHeader h = test::SmallTileHeader(90, 95);
  const double lat = 49.6, lon = 6 + 7 / 60.0;
  const LatLonBox box = BoxAround(lat, lon, {20, 20, SizeUnit::Kilometres});
  const TileWindow w = TileWindowOf(h, box);
  EXPECT_EQ(w.CutMessage, "");
  for (int r = 1; r <= h.NumRow; ++r) {
    const double y = RowLatitude(h, r);
    const bool inside = y >= box.South && y <= box.North;
    const bool reaches = y >= box.South && y - h.StepLat < box.North;  // its cell (y - step, y]
    const bool taken = r > w.NorthBoundary && r <= w.SouthBoundary;
    if (inside) {
      EXPECT_TRUE(taken) << "row " << r << " at " << y;
    }
    EXPECT_EQ(taken, reaches) << "row " << r << " at " << y;
  }
  for (int k = 1; k <= h.NumCol; ++k) {
    const double x = ColumnLongitude(h, k);
    const bool inside = x >= box.West && x <= box.East;
    const bool reaches = x + h.StepLon > box.West && x <= box.East;  // its cell [x, x + step)
    const bool taken = k > w.WestBoundary && k <= w.EastBoundary;
    if (inside) {
      EXPECT_TRUE(taken) << "column " << k << " at " << x;
    }
    EXPECT_EQ(taken, reaches) << "column " << k << " at " << x;
  }
  // 10 km is 0.0899 degrees of latitude: some 21 or 22 rows of 30 seconds.
  EXPECT_GE(w.SouthBoundary - w.NorthBoundary, 21);
  EXPECT_LE(w.SouthBoundary - w.NorthBoundary, 23);
}

}  // namespace
}  // namespace orolith
