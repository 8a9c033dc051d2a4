/*
 * Checks the texts the window builds from a tile header, a selected window and a point count, each
 * compared whole against an expected string. The fixture puts the decimal separator back to "."
 * after every test, since the summary test changes it and later tests would read it. The summary
 * cases cover both separators and a deliberately odd header.
 */
#include "app/WindowTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/NumberFormat.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

class WindowTexts : public ::testing::Test {
 protected:
  // SetDecimalSeparator sets state that outlives the test, so it is reset here even when an
  // expectation fails.
  void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_F(WindowTexts, TileSummaryLinesInEitherSeparator) {
  DemTileHeader odd{};
  // 40000 wraps to 40000 - 65536 = -25536 in 16 bits, and the summary prints that stored value
  // unchanged.
  odd.NumRow = -25536;  // NROWS 40000 kept in 16 bits
  odd.NumCol = 1;
  odd.BrackCode = std::numeric_limits<std::int16_t>::min();
  // Negative zero is expected to print as plain "0", with no sign.
  odd.UpperLeftLat = -0.0;
  odd.UpperLeftLon = 1e16;
  odd.StepLat = 1.5e-20;
  odd.StepLon = -0.25;
  struct Case {
    DemTileHeader header;
    char separator;
    const char* text;
  } cases[] = {
      {test::WorkedExampleHeader(), ',',
       "Num row               6000\r"
       "Num col               4800\r"
       "Brackcode             -9999\r"
       "Upper left latitude   89,9958333333333 deg\r"
       "Upper left longitude  -139,995833333333 deg\r"
       "Step latitude         0,00833333333333 deg\r"
       "Step longitude        0,00833333333333 deg\r"},
      {odd, '.',
       "Num row               -25536\r"
       "Num col               1\r"
       "Brackcode             -32768\r"
       "Upper left latitude   0 deg\r"
       "Upper left longitude  1E16 deg\r"
       "Step latitude         1.5E-20 deg\r"
       "Step longitude        -0.25 deg\r"},
  };
  for (const Case& c : cases) {
    // The separator is set before each call because the summary text takes it at the moment it is
    // built.
    SetDecimalSeparator(c.separator);
    EXPECT_EQ(TileSummaryText(c.header), c.text);
  }
}

TEST_F(WindowTexts, SelectionAndPointCounts) {
  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::int32_t rows, cols;
    const char* selection;
  } selections[] = {
      {6000, 4800, "Selected: Rows 6000 and Cols 4800"},
      {-3, 0, "Selected: Rows -3 and Cols 0"},  // an inverted window
      {kLowest, 2147483647, "Selected: Rows -2147483648 and Cols 2147483647"},
  };
  // Counts are printed exactly as given, negative values and the int32 extremes included, with no
  // clamping.
  for (const Case& c : selections) EXPECT_EQ(SelectionText(c.rows, c.cols), c.selection);
  EXPECT_EQ(PointCountText(28800000), "28800000 pt");
  EXPECT_EQ(PointCountText(-21), "-21 pt");
  EXPECT_EQ(PointCountText(kLowest), "-2147483648 pt");
}

}  // namespace
}  // namespace orolith
