// Shaded relief, slope and aspect on grids whose answers are known: planes
// on a metric grid, the lengths of a degree on WGS 84, and rows of a
// latitude/longitude grid each on its own ground spacing. The files are
// held to GDAL's gdaldem in tests/conversion/gdal.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "conversion/products/GroundSpacing.h"
#include "conversion/products/Terrain.h"
#include "platform/Errors.h"
#include "tests/conversion/products/MemoryGrid.h"

namespace orolith {
namespace {

using test::Lattice;
using test::MemoryGrid;

constexpr double kDegrees = 180 / std::numbers::pi;

// Lengths of a degree of longitude and latitude on WGS 84 as published in
// geodesy tables, to the metre.
TEST(GroundSpacing, DegreeLengthsAreWgs84s) {
  struct Case {
    double latitude, parallel, meridian;
  };
  const Case cases[] = {{0, 111320, 110574},  {15, 107551, 110649}, {30, 96486, 110852}, {45, 78847, 111132},
                        {60, 55800, 111412}, {75, 28902, 111618},  {90, 0, 111694}};
  for (const Case& c : cases) {
    EXPECT_NEAR(MetresAlongParallel(c.latitude, 1), c.parallel, 1) << c.latitude;
    EXPECT_NEAR(MetresAlongMeridian(c.latitude, 1), c.meridian, 1) << c.latitude;
    EXPECT_NEAR(MetresAlongMeridian(-c.latitude, 1), c.meridian, 1) << -c.latitude;
  }
  EXPECT_NEAR(MetresAlongParallel(50, 30.0 / 3600), 71695.8 / 120, 0.01);  // a 30-second column at 50 N
}

// The whole product of grid, row after row.
std::vector<float> Product(GridReader& grid, const TerrainSettings& settings) {
  TerrainStage stage(grid, settings);
  HeightBlock block;
  stage.Read({0, stage.Geometry().RowCount()}, block);
  return {block.Float32(), block.Float32() + block.Size()};
}

// A plane z = east x rise east + north x rise north on a 30 m grid.
MemoryGrid Plane(double riseEast, double riseNorth, std::int64_t rows = 6, std::int64_t cols = 7) {
  return MemoryGrid(Lattice(rows, cols, 500000, 5500000, 30, 30), [=](std::int64_t r, std::int64_t c) {
    return static_cast<float>(riseEast * 30 * c - riseNorth * 30 * r + 300);
  });
}

bool Corner(std::int64_t r, std::int64_t c, std::int64_t rows, std::int64_t cols) {
  return (r == 0 || r == rows - 1) && (c == 0 || c == cols - 1);
}

// Every node of a plane, the edges too, has the plane's slope and aspect;
// at the four corners the node's own column stands in for the one beyond,
// which halves the east-west rise there, as gdaldem -compute_edges has it.
TEST(Terrain, PlanesHaveTheirSlopeAndAspectAtEveryNode) {
  struct Case {
    double east, north, aspect;
  };
  const Case cases[] = {{0.1, 0, 270}, {-0.1, 0, 90},           {0, 0.2, 180},
                        {0, -0.2, 0},  {-0.3, 0.4, 143.130102}, {1, 1, 225}};
  for (const Case& c : cases) {
    MemoryGrid plane = Plane(c.east, c.north);
    const std::vector<float> slope = Product(plane, {TerrainProduct::Slope});
    const std::vector<float> percent = Product(plane, {TerrainProduct::Slope, 315, 45, 1, true});
    const std::vector<float> aspect = Product(plane, {TerrainProduct::Aspect});
    for (std::int64_t r = 0; r < 6; ++r)
      for (std::int64_t k = 0; k < 7; ++k) {
        const std::size_t i = static_cast<std::size_t>(r * 7 + k);
        const double east = Corner(r, k, 6, 7) ? c.east / 2 : c.east;
        const double rise = std::hypot(east, c.north);
        EXPECT_NEAR(slope[i], std::atan(rise) * kDegrees, 1e-4) << c.east << "," << c.north << " " << r << "," << k;
        EXPECT_NEAR(percent[i], 100 * rise, 1e-3) << c.east << "," << c.north << " " << r << "," << k;
        const double bearing = std::fmod(std::atan2(-east, -c.north) * kDegrees + 360, 360);
        if (!Corner(r, k, 6, 7)) {
          EXPECT_NEAR(bearing, c.aspect, 1e-4);
        }
        EXPECT_NEAR(aspect[i], bearing, 1e-3) << c.east << "," << c.north << " " << r << "," << k;
      }
  }
}

TEST(Terrain, LevelGroundFacesNowhere) {
  MemoryGrid flat = Plane(0, 0);
  for (const float a : Product(flat, {TerrainProduct::Aspect})) EXPECT_TRUE(std::isnan(a));
  for (const float s : Product(flat, {TerrainProduct::Slope})) EXPECT_EQ(s, 0);
  EXPECT_EQ(TerrainNoData(TerrainProduct::Aspect), -9999);
}

// Grey levels where the sun's angle to the ground is known: level ground
// takes 1 + 254 sin(altitude); a slope whose normal points at the sun 255;
// ground the sun does not reach 1.
TEST(Terrain, HillshadeGreyLevelsFollowTheSun) {
  struct Case {
    double east, north;  // the plane's rises
    TerrainSettings sun;
    float grey;
  };
  const Case cases[] = {
      {0, 0, {TerrainProduct::Hillshade, 315, 45, 1}, 181},    // 1 + 254 x 0.7071 = 180.6
      {0, 0, {TerrainProduct::Hillshade, 0, 90, 1}, 255},      // the sun overhead
      {0, 0, {TerrainProduct::Hillshade, 90, 30, 1}, 128},     // 1 + 254 x 0.5
      {0.7071068, -0.7071068, {TerrainProduct::Hillshade, 315, 45, 1}, 255},  // rises to the south-east, 45 deg
      {-0.7071068, 0.7071068, {TerrainProduct::Hillshade, 315, 45, 1}, 1},    // faces away, 45 deg
      {0.35355339, -0.35355339, {TerrainProduct::Hillshade, 315, 45, 2}, 255},  // half as steep, twice exaggerated
      {0, -1, {TerrainProduct::Hillshade, 0, 45, 1}, 255},     // rises to the south, sun in the north
      {0, -1, {TerrainProduct::Hillshade, 180, 45, 1}, 1},
  };
  for (const Case& c : cases) {
    MemoryGrid plane = Plane(c.east, c.north);
    const std::vector<float> grey = Product(plane, c.sun);
    // Away from the corners, where the east-west rise is halved.
    for (std::int64_t r = 1; r < 5; ++r)
      for (std::int64_t k = 0; k < 7; ++k)
        EXPECT_EQ(grey[static_cast<std::size_t>(r * 7 + k)], c.grey)
            << c.east << "," << c.north << " sun " << c.sun.Azimuth << "/" << c.sun.Altitude << " z "
            << c.sun.ZFactor << " at " << r << "," << k;
  }
}

// The shading is worked out in single precision and, near half a grey
// level, again in double: every grey is the double-precision one rounded,
// here on rough ground under several suns.
TEST(Terrain, ShadingRoundsAsDoublePrecisionDoes) {
  const std::int64_t rows = 100, cols = 200;
  MemoryGrid rough(Lattice(rows, cols, 0, 0, 25, 30), [](std::int64_t r, std::int64_t c) {
    return static_cast<float>(std::fmod(r * 7919.0 + c * 104729.0, 613.0) * 0.37 + 1500.25);
  });
  const TerrainSettings suns[] = {{TerrainProduct::Hillshade, 315, 45, 1},
                                  {TerrainProduct::Hillshade, 17, 63, 0.3},
                                  {TerrainProduct::Hillshade, 200, 10, 4}};
  HeightBlock heights;
  rough.Read({0, rows}, heights);
  auto h = [&](std::int64_t r, std::int64_t c) { return static_cast<double>(heights.Float32Row(r)[c]); };
  for (const TerrainSettings& sun : suns) {
    const std::vector<float> grey = Product(rough, sun);
    const double az = sun.Azimuth / kDegrees, alt = sun.Altitude / kDegrees;
    for (std::int64_t r = 1; r + 1 < rows; ++r)
      for (std::int64_t c = 1; c + 1 < cols; ++c) {
        const double dzdx = ((h(r - 1, c + 1) + 2 * h(r, c + 1) + h(r + 1, c + 1)) -
                             (h(r - 1, c - 1) + 2 * h(r, c - 1) + h(r + 1, c - 1))) / (8 * 25.0);
        const double dzdy = ((h(r - 1, c - 1) + 2 * h(r - 1, c) + h(r - 1, c + 1)) -
                             (h(r + 1, c - 1) + 2 * h(r + 1, c) + h(r + 1, c + 1))) / (8 * 30.0);
        const double z = sun.ZFactor;
        const double light = (std::sin(alt) - z * std::cos(alt) * (std::sin(az) * dzdx + std::cos(az) * dzdy)) /
                             std::sqrt(1 + z * z * (dzdx * dzdx + dzdy * dzdy));
        const double expected = std::floor((light > 0 ? 1 + 254 * light : 1) + 0.5);
        ASSERT_EQ(grey[static_cast<std::size_t>(r * cols + c)], expected)
            << "sun " << sun.Azimuth << "/" << sun.Altitude << " at " << r << "," << c << ": " << light;
      }
  }
}

// A node without a height has no product; the nodes around it keep theirs,
// with the gap counted as level with each of them.
TEST(Terrain, NoDataLeavesAHoleAndLevelsItsNeighbours) {
  MemoryGrid holed(Lattice(5, 5, 0, 0, 30, 30), [](std::int64_t r, std::int64_t c) {
    return r == 2 && c == 2 ? NAN : static_cast<float>(10 * c);
  });
  const std::vector<float> slope = Product(holed, {TerrainProduct::Slope});
  EXPECT_TRUE(std::isnan(slope[12]));
  // West of the gap: its east neighbour counts as its own 10 m, not 20 m
  // (west column 0, 0, 0; east column 20, 10, 20).
  EXPECT_NEAR(slope[11], std::atan((20 + 2 * 10 + 20 - 0.0) / (8 * 30)) * kDegrees, 1e-4);
  for (std::size_t i = 0; i < slope.size(); ++i)
    if (i != 12) {
      EXPECT_FALSE(std::isnan(slope[i])) << i;
    }
}

// On latitude and longitude each row takes the ground spacing of its own
// latitude: a surface rising by the same height from column to column is
// steeper where the columns lie closer, twice as steep at 60 degrees as at
// the equator.
TEST(Terrain, EachRowTakesItsOwnLatitudesSpacing) {
  // Rows 1 degree apart from 60 N to 0, columns 30 seconds apart.
  const double step = 30.0 / 3600;
  MemoryGrid ramp(Lattice(61, 5, 10, 60, step, 1, ""),
                  [](std::int64_t, std::int64_t c) { return static_cast<float>(5 * c); });
  TerrainStage stage(ramp, {TerrainProduct::Slope});
  HeightBlock block;
  stage.Read({0, 61}, block);
  auto riseAt = [&](std::int64_t row) { return std::tan(block.Float32Row(row)[2] / kDegrees); };
  for (const std::int64_t row : {1, 10, 30, 59}) {
    const double latitude = 60 - row;
    EXPECT_NEAR(stage.SpacingAt(row).East, MetresAlongParallel(latitude, step), 1e-9);
    EXPECT_NEAR(riseAt(row), 5 / MetresAlongParallel(latitude, step), 1e-6) << latitude;
  }
  const double ratio = riseAt(0) / riseAt(60);  // 60 N against the equator
  EXPECT_NEAR(ratio, 1 / std::cos(60 / kDegrees), 0.01);
  EXPECT_NEAR(stage.SpacingAt(0).North, MetresAlongMeridian(60, 1), 1e-6);
}

// The rows a block of the product needs, and a product read in blocks of
// any size is the one read whole.
TEST(Terrain, BlocksOfAnySizeGiveTheSameProduct) {
  MemoryGrid hills(Lattice(23, 9, 0, 0, 30, 30), [](std::int64_t r, std::int64_t c) {
    return (r * 7 + c) % 11 == 0 ? NAN : static_cast<float>(100 * std::sin(0.4 * r) * std::cos(0.3 * c) + 3 * r);
  });
  TerrainStage stage(hills, {TerrainProduct::Hillshade, 200, 30, 3});
  EXPECT_EQ(stage.RowsNeeded({0, 5}).First, 0);
  EXPECT_EQ(stage.RowsNeeded({0, 5}).Count, 6);
  EXPECT_EQ(stage.RowsNeeded({7, 5}).First, 6);
  EXPECT_EQ(stage.RowsNeeded({7, 5}).Count, 7);
  EXPECT_EQ(stage.RowsNeeded({20, 3}).First, 19);
  EXPECT_EQ(stage.RowsNeeded({20, 3}).Count, 4);
  HeightBlock whole;
  stage.Read({0, 23}, whole);
  for (const std::int64_t size : {1, 2, 5, 22}) {
    for (std::int64_t first = 0; first < 23; first += size) {
      HeightBlock part;
      const std::int64_t count = std::min<std::int64_t>(size, 23 - first);
      stage.Read({first, count}, part);
      for (std::int64_t r = 0; r < count; ++r)
        for (std::int64_t c = 0; c < 9; ++c) {
          const float a = part.Float32Row(r)[c], b = whole.Float32Row(first + r)[c];
          EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << size << ": " << first + r << "," << c;
        }
    }
  }
  EXPECT_EQ(stage.Geometry().Type, HeightType::Float32);
  EXPECT_EQ(stage.Geometry().NoData, 0);
}

// A block large enough to be shared among threads is the product of its
// rows worked out one at a time.
TEST(Terrain, RowsSharedAmongThreadsGiveTheSameProduct) {
  MemoryGrid hills(Lattice(240, 700, 0, 0, 30, 30), [](std::int64_t r, std::int64_t c) {
    return (r * 13 + c) % 97 == 0 ? NAN : static_cast<float>(80 * std::sin(0.05 * r) * std::cos(0.07 * c) + r);
  });
  for (const TerrainProduct product : {TerrainProduct::Hillshade, TerrainProduct::Slope, TerrainProduct::Aspect}) {
    TerrainStage stage(hills, {product});
    HeightBlock whole, row;
    stage.Read({0, 240}, whole);
    for (std::int64_t r = 0; r < 240; ++r) {
      stage.Read({r, 1}, row);
      for (std::int64_t c = 0; c < 700; ++c) {
        const float a = row.Float32Row(0)[c], b = whole.Float32Row(r)[c];
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << static_cast<int>(product) << ": " << r << "," << c;
      }
    }
  }
}

TEST(Terrain, AGridOneNodeWideHasNoGradient) {
  MemoryGrid line(Lattice(1, 40, 0, 0, 30, 30), [](std::int64_t, std::int64_t c) { return static_cast<float>(c); });
  try {
    TerrainStage stage(line, {TerrainProduct::Slope});
    FAIL() << "a grid of one row was taken";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "A slope needs a window of at least 2 rows and 2 columns of heights: the window has "
                           "1 row and 40 columns");
  }
}

}  // namespace
}  // namespace orolith
