// Grid images: height shading, palette bands, and the image control they
// draw into.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <vector>

#include "tests/grid/GridTestSupport.h"
#include "grid/gui/cmGSGrid.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::ImageControl;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// The background colour every image starts with; any pixel no node is drawn to keeps it, so blank
// nodes and failed draws are checked against it.
constexpr QRgb White = 0xFFFFFFFF;

// An open grid written byte by byte; height(row, col) gives every node, the
// blank value included.
class Images : public testing::Test {
 protected:
  // Closes any open grid first, so one test can rebuild the grid inside a loop; nodes are written
  // with row 1 first and columns inner, the cape spans 0..cols-1 by 0..rows-1, and MinZ/MaxZ are
  // set as given whatever the heights, which is how the tests choose the shading range.
  void MakeGrid(int cols, int rows, double minZ, double maxZ, const std::function<float(int, int)>& height) {
    grid.CloseGSGrid();
    rcGridCape cape = MakeCape(cols, rows, 0, cols - 1, 0, rows - 1);
    cape.MinZ = minZ;
    cape.MaxZ = maxZ;
    std::vector<std::uint32_t> nodes;
    for (int row = 1; row <= rows; ++row)
      for (int col = 1; col <= cols; ++col) nodes.push_back(FloatBits(height(row, col)));
    grid.GridName = dir / "i.grd";
    WriteFile(grid.GridName, GridBytes(cape, nodes));
    // An ASSERT in a helper only leaves the helper, so the calling test still runs on after a
    // failed open.
    ASSERT_TRUE(grid.OpenGSGrid());
    grid.GetGridCape();
  }

  // x counts pixels from the left and y from the top of the control's bitmap.
  QRgb At(int x, int y) const { return image.Bitmap().pixel(x, y); }

  TempDir dir;
  TGSGrid grid{nullptr};
  ImageControl image;
};

// Row 1 holds the heights of the table; row 2 is blank.
TEST_F(Images, ShadingOfWorkedHeights) {
  struct Case {
    float z;
    int red, green, blue;
  };
  // Red tells the sign (200 above zero, 100 otherwise); for q from 5 to 255 green is 256 - q and
  // blue q - 1, while q 0 leaves both at 0; with M 100 and a step of 1 the q values fit t * 255
  // div 101, so 100 gives 25500 div 101 = 252 and 50 gives 126.
  const Case cases[] = {
      {100, 200, 4, 251},    // q 252
      {50, 200, 130, 125},   // q 126
      {0.4f, 200, 0, 0},     // q 0
      {0, 100, 0, 0},        // zero counts as not above zero
      {-50, 100, 130, 125},  // q 126
      {2.5f, 200, 251, 4},   // t 2 (half to even), q 5
      {3.5f, 200, 246, 9},   // t 4, q 10
      {150, 200, 1, 254},    // beyond M: q held at 255
      {-1000, 100, 1, 254},
  };
  const int cols = static_cast<int>(std::size(cases));
  // Two pixel rows: grid row 1 lands on the bottom one (y 1), grid row 2 stays blank on the top
  // one (y 0).
  MakeGrid(cols, 2, -50, 100, [&](int row, int col) { return row == 1 ? cases[col - 1].z : GridBlankStored; });

  grid.ImageGrid(image, 1, false, 1.0);
  ASSERT_TRUE(image.HasBitmap());
  EXPECT_EQ(image.Bitmap().size(), QSize(cols, 2));
  for (int col = 1; col <= cols; ++col) {
    const Case& c = cases[col - 1];
    SCOPED_TRACE(c.z);
    const QRgb pixel = At(col - 1, 1);
    EXPECT_EQ(qRed(pixel), c.red);
    EXPECT_EQ(qGreen(pixel), c.green);
    EXPECT_EQ(qBlue(pixel), c.blue);
    EXPECT_EQ(At(col - 1, 0), White);  // the blank row keeps the background
  }

  // The rainbow variant draws the same image, whatever Scale and bReduce say.
  const QImage shaded = image.Bitmap();
  ImageControl other;
  grid.RainbowImageGrid(other, 7, true, 1.0);
  EXPECT_EQ(other.Bitmap(), shaded);
  ImageControl third;
  // A negative Scale is accepted too and still yields the identical image.
  grid.ImageGrid(third, -3, true, 1.0);
  EXPECT_EQ(third.Bitmap(), shaded);
}

// Each case fails at the first node's arithmetic, after the white background has already been
// laid.
TEST_F(Images, ShadingFailures) {
  struct Case {
    double minZ, maxZ, colorStep;
    const char* message;
  };
  const Case cases[] = {
      {-50, 100, 0, "Floating point division by zero"},
      {0, 0, 0, "Invalid floating point operation"},     // M = 0 as well
      {-50, 100, 1e-8, "Range check error"},             // 1e10 + 1 shades
      {-50, 100, 1e-30, "Invalid floating point operation"},  // beyond 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Heights row + col run from 2 to 5 and none is blank, so the very first node reaches the
    // failing division.
    MakeGrid(3, 2, c.minZ, c.maxZ, [](int row, int col) { return static_cast<float>(row + col); });
    ImageControl target;
    try {
      grid.ImageGrid(target, 1, false, c.colorStep);
      ADD_FAILURE() << "accepted";
    } catch (const orolith::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The background was laid, no node was drawn.
    ASSERT_TRUE(target.HasBitmap());
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y) EXPECT_EQ(target.Bitmap().pixel(x, y), White);
  }
}

TEST_F(Images, AllBlankGridIsBackgroundOnly) {
  MakeGrid(4, 3, 0, 0, [](int, int) { return GridBlankStored; });
  // With step 0 any drawn node would fail, so success here shows blank nodes are skipped before
  // the division, while the control still takes the grid's 4 by 3 size.
  grid.ImageGrid(image, 1, false, 0.0);  // no node reaches the division
  EXPECT_EQ(image.Width(), 4);
  EXPECT_EQ(image.Height(), 3);
  ASSERT_EQ(image.Bitmap().size(), QSize(4, 3));
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y) EXPECT_EQ(At(x, y), White);
}

TEST_F(Images, NodeOneOneIsBottomLeftAndTheLastNodeTopRight) {
  struct Case {
    int row, col, x, y;
  };
  // Node (row, col) lands at x = col - 1, y = 3 - row; for example (1, 1) goes to the bottom-left
  // (0, 2) and (3, 4) to the top-right (3, 0).
  const Case cases[] = {{1, 1, 0, 2}, {3, 4, 3, 0}, {1, 4, 3, 2}, {3, 1, 0, 0}, {2, 3, 2, 1}};
  using Draw = std::function<void(ImageControl&)>;
  // Both drawing paths must place nodes alike; the single black band of width 10 from 0 covers the
  // height 5 used below.
  const Draw draws[] = {
      [&](ImageControl& target) { grid.ImageGrid(target, 1, false, 1.0); },
      [&](ImageControl& target) { grid.ImageGridExternalColors(target, 0, 10, {clBlack}, 1); },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << c.row << "," << c.col);
    // Only the chosen node holds a height, so exactly one pixel must differ from white.
    MakeGrid(4, 3, 0, 5, [&](int row, int col) { return row == c.row && col == c.col ? 5.0f : GridBlankStored; });
    for (const Draw& draw : draws) {
      ImageControl target;
      draw(target);
      for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
          EXPECT_EQ(target.Bitmap().pixel(x, y) == White, x != c.x || y != c.y) << x << "," << y;
    }
  }
}

TEST_F(Images, PaletteBandsFromTheEnd) {
  const TColor c0 = 0x0000FF, c1 = 0x00FF00, c2 = 0xFF0000;  // red, green, blue
  const float heights[] = {5, 15, 25, -5};
  // Bands are counted from the palette's end: 5 div 10 = 0 picks c2, 15 picks c1, 25 picks c0, and
  // -5 truncates to 0 as well, so it shares c2 with 5.
  const TColor expected[] = {c2, c1, c0, c2};
  // The heights sit in grid row 2, which is the top pixel row of two.
  MakeGrid(4, 2, 0, 0, [&](int row, int col) { return row == 2 ? heights[col - 1] : GridBlankStored; });
  RecordingBar bar;
  grid.SetProgressBar(&bar);
  grid.ImageGridExternalColors(image, 0, 10, {c0, c1, c2}, 1);
  for (int col = 1; col <= 4; ++col) {
    EXPECT_EQ(image.Canvas().Pixel(col - 1, 0), expected[col - 1]) << heights[col - 1];
    EXPECT_EQ(At(col - 1, 1), White);
  }
  EXPECT_EQ(qRed(At(2, 0)), 255);  // c0 is red: the lowest byte
  EXPECT_EQ(bar.Max(), 4);
  // The bar's maximum is the column count, it steps once per column and goes back to 0 at the end.
  EXPECT_EQ(bar.positions, (std::vector<int>{0, 1, 2, 3, 4, 0}));
}

TEST_F(Images, HeightOutsideThePaletteStopsTheDrawing) {
  struct Case {
    float z;
    std::vector<TColor> palette;
  };
  // 35 gives band index 2 - 3 = -1, -15 truncates to -1 and gives index 3 past the last colour,
  // and an empty palette has no band at all.
  const Case cases[] = {{35, {1, 2, 3}}, {-15, {1, 2, 3}}, {5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    // Column 1 is fine, column 2 holds the height outside the bands.
    MakeGrid(3, 2, 0, 0, [&](int, int col) { return col == 2 ? c.z : 5.0f; });
    RecordingBar bar;
    grid.SetProgressBar(&bar);
    ImageControl target;
    try {
      grid.ImageGridExternalColors(target, 0, 10, c.palette, 1);
      ADD_FAILURE() << "accepted";
    } catch (const orolith::Error& e) {
      EXPECT_STREQ(e.what(), "Range check error");
    }
    // Column 1 (height 5, the last colour) is drawn before column 2 fails, so the bar stands at 1;
    // with an empty palette the first column already fails and the bar stays at 0.
    EXPECT_EQ(bar.Position(), c.palette.empty() ? 0 : 1);
    if (!c.palette.empty()) {
      EXPECT_EQ(target.Canvas().Pixel(0, 1), c.palette.back());
    }
    // Column 3 is never reached, so it keeps the background.
    EXPECT_EQ(target.Bitmap().pixel(2, 1), White);
  }
}

TEST_F(Images, ReduceScaleTwoShowsEveryOtherNode) {
  // Node (row, col) holds row * 10 + col; with Starting 0 and Interval 1 its
  // colour is palette[H - height], here the colour numbered by the height.
  MakeGrid(5, 4, 0, 0, [](int row, int col) { return static_cast<float>(row * 10 + col); });
  std::vector<TColor> palette(46);
  // Colour i holds 45 - i, so with the last index 45 the colour of height h is palette[45 - h] =
  // h.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<TColor>(45 - i);
  RecordingBar bar;
  grid.SetProgressBar(&bar);
  grid.ImageGridExternalColors(image, 0, 1, palette, 2);
  // 5 div 2 and 4 div 2 give a 2 by 2 image.
  EXPECT_EQ(image.Width(), 2);
  EXPECT_EQ(image.Height(), 2);
  ASSERT_EQ(image.Bitmap().size(), QSize(2, 2));
  // The pixels show nodes (2, 2), (2, 4), (4, 2) and (4, 4): every second row and column,
  // beginning with the second, and row 2 at the bottom.
  EXPECT_EQ(image.Canvas().Pixel(0, 1), 22u);
  EXPECT_EQ(image.Canvas().Pixel(1, 1), 24u);
  EXPECT_EQ(image.Canvas().Pixel(0, 0), 42u);
  EXPECT_EQ(image.Canvas().Pixel(1, 0), 44u);
  EXPECT_EQ(bar.Max(), 2);
  EXPECT_EQ(bar.positions, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(Images, ReduceScaleZeroFailsBeforeTheImage) {
  MakeGrid(5, 4, 0, 0, [](int, int) { return 1.0f; });
  RecordingBar bar;
  bar.SetPosition(40);
  grid.SetProgressBar(&bar);
  image.SetWidth(9);
  image.SetHeight(8);
  // The bar is set back to 0 before the division by the reduce scale fails, yet no bitmap is made
  // and the control keeps its earlier 9 by 8 size.
  EXPECT_THROW(grid.ImageGridExternalColors(image, 0, 1, {1, 2}, 0), orolith::DivByZeroError);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_FALSE(image.HasBitmap());
  EXPECT_EQ(image.size(), QSize(9, 8));
}

TEST_F(Images, IntervalZeroFailsAtTheFirstNodeDrawn) {
  // Only node (2, 2) holds a height, so blank nodes pass and the error comes only when that node
  // is drawn.
  MakeGrid(3, 2, 0, 0, [](int row, int col) { return row == 2 && col == 2 ? 4.0f : GridBlankStored; });
  EXPECT_THROW(grid.ImageGridExternalColors(image, 0, 0, {1}, 1), orolith::ZeroDivideError);
  // From Starting 0 the height 4 gives 4 / 0 and a zero divide; from Starting 4 it gives 0 / 0 and
  // an invalid operation.
  EXPECT_THROW(grid.ImageGridExternalColors(image, 4, 0, {1}, 1), orolith::InvalidOpError);
}

TEST_F(Images, WithoutProgressBarThePaletteStillDraws) {
  MakeGrid(3, 2, 0, 0, [](int, int) { return 5.0f; });
  grid.SetProgressBar(nullptr);
  grid.ImageGridExternalColors(image, 0, 10, {0x123456}, 1);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) EXPECT_EQ(image.Canvas().Pixel(x, y), 0x123456u);
}

TEST_F(Images, HeldBitmapKeepsItsSizeAndBrush) {
  MakeGrid(3, 3, 0, 10, [](int row, int col) { return row == 3 && col == 1 ? 10.0f : GridBlankStored; });
  QImage held(2, 2, QImage::Format_RGB32);
  held.fill(Qt::black);
  image.SetBitmap(held);
  // The held bitmap's background is filled with this brush colour rather than white.
  image.Canvas().BrushColor = 0x00FFFF;  // yellow
  grid.ImageGrid(image, 1, false, 1.0);
  // The control takes the grid's 3 by 3 size while the 2 by 2 bitmap it holds is kept, so drawing
  // is clipped to it.
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 3);
  ASSERT_EQ(image.Bitmap().size(), QSize(2, 2));
  // Node (3, 1) lands at the top-left pixel; the rest is the brush's colour.
  EXPECT_EQ(image.Canvas().Pixel(0, 0), 200u + 65280u * 231u);  // q = 2550 div 11
  EXPECT_EQ(image.Canvas().Pixel(1, 0), 0x00FFFFu);
  EXPECT_EQ(image.Canvas().Pixel(1, 1), 0x00FFFFu);
  // A read outside the bitmap answers all bits set.
  EXPECT_EQ(image.Canvas().Pixel(2, 2), 0xFFFFFFFFu);  // outside the bitmap
}

TEST_F(Images, ControlShowsItsBitmapUnscaledAtTheTopLeft) {
  QImage held(2, 1, QImage::Format_RGB32);
  held.setPixel(0, 0, qRgb(10, 20, 30));
  held.setPixel(1, 0, qRgb(40, 50, 60));
  image.resize(4, 3);
  image.SetBitmap(held);
  // The widget is grabbed at 4 by 3, so the 2 by 1 bitmap must appear unscaled in its top-left
  // corner.
  const QImage shown = image.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(4, 3));
  EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(shown.pixel(1, 0), qRgb(40, 50, 60));
  // The pixel just below the bitmap must not repeat its last colour, which shows the bitmap is not
  // stretched.
  EXPECT_NE(shown.pixel(1, 1), qRgb(40, 50, 60));
}

TEST_F(Images, SavesAsPng) {
  MakeGrid(4, 3, -50, 100, [](int row, int col) { return static_cast<float>(row * 20 - col * 15); });
  EXPECT_THROW(image.SaveToFile(dir / "none.png"), orolith::FileError);  // no bitmap yet
  grid.ImageGrid(image, 1, false, 1.0);
  const std::string path = dir / "grid.png";
  image.SaveToFile(path);
  QImage loaded;
  ASSERT_TRUE(loaded.load(QString::fromStdString(path), "PNG"));
  // Converting to RGB32 drops the alpha that loading the PNG may add, so the comparison checks the
  // colours alone.
  EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), image.Bitmap());
  try {
    image.SaveToFile(dir / "missing/grid.png");
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const orolith::FileError& e) {
    // The error text must name the path it could not write.
    EXPECT_NE(std::string(e.what()).find("missing/grid.png"), std::string::npos);
  }
}

}  // namespace

}  // namespace orolith
