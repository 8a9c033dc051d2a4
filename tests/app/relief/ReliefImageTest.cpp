#include "app/relief/ReliefImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "conversion/Conversion.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

using test::SmallTileHeader;

std::shared_ptr<const ReliefPyramid> Pyramid(const DemTileHeader& h, const std::function<int(int, int)>& sample) {
  const std::string bytes = test::SampleFileBytes(h, sample);
  std::shared_ptr<std::uint8_t> memory(new std::uint8_t[bytes.size()], std::default_delete<std::uint8_t[]>());
  std::copy(bytes.begin(), bytes.end(), memory.get());
  return ReliefPyramid::Build(h, std::move(memory));
}

int Brightness(Rgb c) { return RedOf(c) + GreenOf(c) + BlueOf(c); }

// The grid images' arithmetic with a step of one metre, M the highest sample.
TEST(ReliefImage, RampLevelsFollowTheGridImagesArithmetic) {
  struct Case {
    int z, highest, level;
  } cases[] = {
      {100, 100, 252}, {50, 100, 126}, {0, 100, 0}, {-50, 100, 126}, {1, 100, 2},
      {200, 100, 255},  // above the range: held at the top
      {-3000, 100, 255}, {7, 0, 255}, {0, 0, 0},
      {4807, 4807, 254}, {2403, 4807, 127},
  };
  for (const Case& c : cases) EXPECT_EQ(RampLevel(c.z, c.highest), c.level) << c.z << " of " << c.highest;
}

// A fixture tile of plateaus at three heights, a no-data block and two
// slopes, one rising toward the east (facing the light in the north-west)
// and one rising toward the west.
class ReliefFixture : public ::testing::Test {
 protected:
  static int Height(int r, int k) {
    if (r >= 3 && r <= 8 && k >= 3 && k <= 10) return -9999;  // the no-data block
    if (r >= 13 && r <= 18) return k <= 8 ? 0 : k <= 16 ? 600 : 1200;
    if (r >= 22 && r <= 27 && k >= 3 && k <= 12) return 300 + 40 * k;  // rising east
    if (r >= 22 && r <= 27 && k >= 15 && k <= 24) return 1300 - 40 * k;  // rising west
    return 600;
  }
  const DemTileHeader header = SmallTileHeader(30, 26);
  std::shared_ptr<const ReliefPyramid> relief = Pyramid(header, Height);
};

TEST_F(ReliefFixture, ColourRampNoDataGreyAndShading) {
  ASSERT_TRUE(relief);
  EXPECT_EQ(relief->Highest(), 1200);
  const ReliefView view = WholeTileView(header, 30);  // one pixel per sample
  ASSERT_EQ(view.Width, 26);
  ASSERT_EQ(view.Height, 30);
  RgbImage image;
  RenderRelief(*relief, view, MakeRgb(0, 0, 0), image);
  auto at = [&](int r, int k) { return image.At(k - 1, r - 1); };

  for (int r = 1; r <= 30; ++r)
    for (int k = 1; k <= 26; ++k) {
      const Rgb c = at(r, k);
      if (Height(r, k) == -9999) {
        EXPECT_EQ(c, kNoDataGrey) << r << "," << k;
        continue;
      }
      // Terrain is never neutral grey and never reaches the selection's colour.
      EXPECT_NE(RedOf(c), BlueOf(c)) << r << "," << k;
      EXPECT_LE(std::max({RedOf(c), GreenOf(c), BlueOf(c)}), kReliefMaxChannel) << r << "," << k;
    }

  // Inside a plateau the ground is flat: the ramp's colour, unshaded. The
  // ramp runs from sea level (level 0, the sea's colour at 0) to the highest
  // sample (level 255), through land greens to a near white. Worked by hand:
  // level 255 z / 1201, then the stops on either side of level / 255.
  EXPECT_EQ(at(15, 4), MakeRgb(120, 164, 210));   // level 0 of the sea
  EXPECT_EQ(at(15, 12), MakeRgb(202, 178, 120));  // level 127: 0.49 of the way from the 0.4 to the 0.6 stop
  EXPECT_EQ(at(15, 21), MakeRgb(239, 232, 220));  // level 254: 0.98 of the way from the 0.8 to the top stop
  EXPECT_EQ(ReliefColour(600, 1200, 1.0), MakeRgb(202, 178, 120));
  EXPECT_NE(ReliefColour(599, 1200, 1.0), ReliefColour(1, 1200, 1.0));

  // A slope toward the light is brighter than flat ground of its height, one
  // turned away darker: flat 580 m is (203, 182, 123), flat 540 m (205, 190, 128).
  EXPECT_GT(Brightness(at(24, 7)), 203 + 182 + 123);
  EXPECT_LT(Brightness(at(24, 19)), 205 + 190 + 128);
  EXPECT_EQ(ReliefColour(300 + 40 * 7, 1200, 1.0), MakeRgb(203, 182, 123));
  EXPECT_EQ(ReliefColour(1300 - 40 * 19, 1200, 1.0), MakeRgb(205, 190, 128));
}

TEST_F(ReliefFixture, ZoomedInEverySampleIsABlockOfEqualPixels) {
  ReliefView view;
  view.ScaleX = view.ScaleY = 3;
  view.OriginX = -4.5;  // half a sample off the pixel grid
  view.OriginY = 6;     // the tile starts two samples down
  view.Width = 40;
  view.Height = 40;
  const Rgb outside = MakeRgb(1, 2, 3);
  RgbImage image;
  RenderRelief(*relief, view, outside, image);
  RgbImage oneToOne;
  RenderRelief(*relief, WholeTileView(header, 30), outside, oneToOne);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The sample under the pixel's centre, or the background above the tile.
      const double u = (x + 0.5 + 4.5) / 3, v = (y + 0.5 - 6) / 3;
      const Rgb expected = v < 0 ? outside : oneToOne.At(static_cast<int>(u), static_cast<int>(v));
      ASSERT_EQ(image.At(x, y), expected) << x << "," << y;
    }
}

// Floating-point heights as the overview of a set holds them: whole heights
// draw as the same heights in 16 bits do, NaN as no-data; the levels
// average the heights there are, and a tenth of a metre above sea level is
// land.
TEST_F(ReliefFixture, FloatHeightsDrawAsTheirValues) {
  const std::size_t n = static_cast<std::size_t>(header.NumRow) * static_cast<std::size_t>(header.NumCol);
  std::shared_ptr<float[]> heights(new float[n]);
  std::shared_ptr<std::int16_t[]> samples(new std::int16_t[n]);
  for (int r = 1; r <= header.NumRow; ++r)
    for (int k = 1; k <= header.NumCol; ++k) {
      const std::size_t at = static_cast<std::size_t>((r - 1) * header.NumCol + (k - 1));
      samples[at] = static_cast<std::int16_t>(Height(r, k));
      heights[at] = Height(r, k) == -9999 ? NAN : static_cast<float>(Height(r, k));
    }
  const auto floats = ReliefPyramid::BuildOverview(header, 0, header.NumRow, header.NumCol, heights);
  const auto whole = ReliefPyramid::BuildOverview(header, 0, header.NumRow, header.NumCol, samples);
  ASSERT_TRUE(floats && whole);
  EXPECT_EQ(floats->Type(), HeightType::Float32);
  EXPECT_EQ(floats->Highest(), 1200);
  for (const int side : {26, 13, 7}) {
    SCOPED_TRACE(side);
    const ReliefView view = WholeTileView(header, side);
    RgbImage a, b;
    RenderRelief(*floats, view, 0, a);
    RenderRelief(*whole, view, 0, b);
    EXPECT_EQ(a.Pixels, b.Pixels);
  }
  const ReliefPyramid::Level& l1 = floats->LevelAt(1);
  EXPECT_TRUE(std::isnan(l1.FloatRow(2)[2]));                 // within the no-data block
  EXPECT_FLOAT_EQ(l1.FloatRow(11)[1], (420 + 460 + 420 + 460) / 4.0f);  // on the eastward slope

  std::shared_ptr<float[]> coast(new float[4]{0.1f, -0.1f, 0.1f, -0.1f});
  const auto shore = ReliefPyramid::BuildOverview(SmallTileHeader(2, 2), 0, 2, 2, coast);
  RgbImage image;
  RenderRelief(*shore, WholeTileView(SmallTileHeader(2, 2), 2), 0, image);
  EXPECT_GT(RedOf(image.At(0, 0)), BlueOf(image.At(0, 0)));  // land
  EXPECT_GT(BlueOf(image.At(1, 0)), RedOf(image.At(1, 0)));  // sea
}

TEST(ReliefImage, PyramidLevelsAverageBlocksAndStayUnderAThird) {
  const DemTileHeader h = SmallTileHeader(4, 6);
  // 2 x 2 blocks: all data; one no-data (mean of three); two (tie: data);
  // three (no-data); a mean that would land on the no-data code.
  const int samples[4][6] = {
      {10, 11, 20, -9999, -9999, 40},
      {12, 14, 30, 40, -9999, 50},
      {-9999, 60, -9998, -10000, 0, 0},
      {-9999, -9999, -9998, -10000, 0, -5},
  };
  const auto relief = Pyramid(h, [&](int r, int k) { return samples[r - 1][k - 1]; });
  ASSERT_TRUE(relief);
  ASSERT_EQ(relief->LevelCount(), 3);  // 2 x 3, then 1 x 1
  const ReliefPyramid::Level& l1 = relief->LevelAt(1);
  EXPECT_EQ(l1.Cols, 3);
  EXPECT_EQ(l1.Rows, 2);
  EXPECT_EQ(l1.At(0, 0), 12);   // 47 / 4 rounded
  EXPECT_EQ(l1.At(0, 1), 30);   // (20 + 30 + 40) / 3
  EXPECT_EQ(l1.At(0, 2), 45);   // (40 + 50) / 2: a tie counts as data
  EXPECT_EQ(l1.At(1, 0), -9999);  // three of four no-data
  EXPECT_EQ(l1.At(1, 1), -9998);  // the mean -9999 moved off the no-data code
  EXPECT_EQ(l1.At(1, 2), -1);     // -5 / 4 rounded half up

  for (auto [rows, cols] : {std::pair{90, 95}, {1, 1}, {3, 1001}, {257, 129}, {1000, 1000}}) {
    const DemTileHeader big = SmallTileHeader(rows, cols);
    const auto p = Pyramid(big, [](int r, int k) { return r + k; });
    ASSERT_TRUE(p);
    EXPECT_LE(p->PyramidBytes() * 3, std::size_t{2} * rows * cols) << rows << " x " << cols;
    EXPECT_EQ(p->LevelAt(p->LevelCount() - 1).Cols == 1 || p->LevelAt(p->LevelCount() - 1).Rows == 1, true);
  }
}

TEST(ReliefImage, ViewsDrawFromTheCoarsestLevelThatStillCoversEveryPixel) {
  const DemTileHeader h = SmallTileHeader(64, 64);
  const auto relief = Pyramid(h, [](int r, int k) { return r * k; });
  ASSERT_EQ(relief->LevelCount(), 7);
  struct Case {
    double scale;
    int level;
  } cases[] = {{8, 0}, {1, 0}, {0.75, 0}, {0.5, 1}, {0.3, 1}, {0.25, 2}, {0.01, 6}};
  for (const Case& c : cases) {
    ReliefView view;
    view.ScaleX = c.scale;
    view.ScaleY = c.scale / 2;  // the finer axis decides
    EXPECT_EQ(LevelForView(*relief, view), c.level) << c.scale;
  }
}

// Edges put on sample boundaries select exactly those rows and columns for
// the grid conversion, once written as a spin edit holds them.
TEST(ReliefImage, BoundaryEdgesSelectExactlyTheirSamples) {
  for (const DemTileHeader& h : {SmallTileHeader(90, 95), test::WorkedExampleHeader()}) {
    const TileEdgeSetup loaded = EdgesForTile(h);
    const int lastRow = h.NumRow, lastCol = h.NumCol;
    struct Window {
      int r1, r2, c1, c2;
    } windows[] = {{1, lastRow, 1, lastCol}, {1, 1, 1, 1}, {41, 43, 31, 34},
                   {lastRow, lastRow, lastCol, lastCol}, {2, lastRow - 1, 7, 8}};
    for (const Window& w : windows) {
      SCOPED_TRACE(std::to_string(h.NumRow) + " rows: " + std::to_string(w.r1) + ".." + std::to_string(w.r2) +
                   " x " + std::to_string(w.c1) + ".." + std::to_string(w.c2));
      const Edges<float> e{WrittenEdgeValue(loaded.North, NorthSouthEdgeAt(h, w.r1 - 1)),
                         WrittenEdgeValue(loaded.South, NorthSouthEdgeAt(h, w.r2)),
                         WrittenEdgeValue(loaded.West, WestEastEdgeAt(h, w.c1 - 1)),
                         WrittenEdgeValue(loaded.East, WestEastEdgeAt(h, w.c2))};
      // The grid conversion takes rows FirstRow .. LastRow - 1.
      const GridGeometry grid = PlanConversion({TileSet::SingleTile(h, ""), e, std::nullopt, {}}).Grid;
      EXPECT_EQ(grid.Rows.First, w.r1);
      EXPECT_EQ(grid.Rows.First + grid.Rows.Count, w.r2 + 1);
      EXPECT_EQ(grid.Cols.First, w.c1);
      EXPECT_EQ(grid.Cols.First + grid.Cols.Count, w.c2 + 1);
      const Edges<double> o = EdgeOffsetsOf(h, e);
      EXPECT_EQ(o.North, w.r1 - 1);
      EXPECT_EQ(o.South, w.r2);
      EXPECT_EQ(o.West, w.c1 - 1);
      EXPECT_EQ(o.East, w.c2);
    }
  }
}

}  // namespace
}  // namespace orolith
