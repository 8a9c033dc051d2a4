/*
 * Checks the text the number formatting gives: FormatGeneral with a separator passed in,
 * FormatGeneral with the process-wide separator that SetDecimalSeparator sets, and FormatInteger
 * up to the edge of the 64-bit range.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/NumberFormat.h"

namespace orolith {
namespace {

// Each value has one expected text, written with '.'; the loop below derives the comma form from
// it.
struct Case {
  double value;
  const char* dot;
};

// The table shows at most 15 significant digits and no trailing zeros, and zero is given without a
// sign; values from 1E-4 up to below 1E15 are written plain, the rest with an exponent that has no
// '+' and no leading zeros, as in 9999999999999999 rounding to 1E16.
TEST(NumberFormat, GeneralFormatPlainAndScientific) {
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1234.5, "1234.5"},
      {-7, "-7"},
      {0.25, "0.25"},
      {-0.5, "-0.5"},
      {double(0.1f), "0.100000001490116"},
      {0.0000152587890625, "1.52587890625E-5"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1125899906842624.0, "1.12589990684262E15"},
      {999999999999999.0, "999999999999999"},
      {9999999999999999.0, "1E16"},
      {1e15, "1E15"},
      {89.99583333333334, "89.9958333333333"},
      {-139.99583333333334, "-139.995833333333"},
      {double(89.99583333333334f), "89.9958343505859"},
      {double(-139.99583333333334f), "-139.995834350586"},
      {0.00833333333333, "0.00833333333333"},
      {40.0041666666867, "40.0041666666867"},
      {1.70141e38, "1.70141E38"},
      {-1e-300, "-1E-300"},
      {5e-324, "4.94065645841247E-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, '.'), c.dot) << c.value;
    // Every '.' becomes ',', so the exponent part stays as it was.
    std::string comma = c.dot;
    for (auto& ch : comma)
      if (ch == '.') ch = ',';
    EXPECT_EQ(FormatGeneral(c.value, ','), comma) << c.value;
  }
}

TEST(NumberFormat, UsesTheProcessSeparator) {
  SetDecimalSeparator(',');
  EXPECT_EQ(FormatGeneral(89.9875), "89,9875");
  SetDecimalSeparator('.');
  EXPECT_EQ(FormatGeneral(89.9875), "89.9875");
}

TEST(NumberFormat, Integers) {
  EXPECT_EQ(FormatInteger(-9999), "-9999");
  EXPECT_EQ(FormatInteger(28800000), "28800000");
  EXPECT_EQ(FormatInteger(INT64_MIN), "-9223372036854775808");
}

}  // namespace
}  // namespace orolith
