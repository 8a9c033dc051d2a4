#include "platform/DecimalScanner.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace orolith {
namespace {

constexpr DecimalForm kPlain{.Separator = ',', .DotToo = true};  // a coordinate's parts
constexpr DecimalForm kSpin{.Separator = ',', .Sign = true, .Exponent = true, .BareMantissa = true};
constexpr DecimalForm kHeader{.Sign = true, .Exponent = true};  // "." only

// The scan takes the longest number of the form at the start of the text.
TEST(ScanDecimal, TakesTheLongestNumberOfItsForm) {
  struct Case {
    const char* text;
    DecimalForm form;
    long long length;  // -1: no number
    long double value;
    bool fraction;
  } cases[] = {
      {"49,6°", kPlain, 4, 49.6L, true},
      {"49.6°", kPlain, 4, 49.6L, true},  // "." beside the separator
      {"5.", kPlain, 2, 5, false},
      {".5", kPlain, 2, 0.5L, true},
      {".", kPlain, -1, 0, false},         // a mantissa needs a digit
      {"-5", kPlain, -1, 0, false},        // no sign in this form
      {"1e5", kPlain, 1, 1, false},        // nor an exponent
      {"1.5", kSpin, 1, 1, false},         // "." is not this form's separator
      {"-1,5e3x", kSpin, 6, -1500, true},
      {"+,e-2", kSpin, 5, 0, false},       // no digits: 0
      {",", kSpin, 1, 0, false},
      {"-", kSpin, -1, 0, false},          // nothing after the sign
      {"", kSpin, -1, 0, false},
      {"2e", kSpin, 1, 2, false},          // an exponent needs a digit
      {"2e+", kSpin, 1, 2, false},
      {"2E-3", kSpin, 4, 0.002L, false},
      {"-12.5E+2 ", kHeader, 8, -1250, true},
      {"12,5", kHeader, 2, 12, false},
      {"inf", kHeader, -1, 0, false},
      {"0x10", kHeader, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ScannedDecimal> n = ScanDecimal(c.text, c.form);
    ASSERT_EQ(n.has_value(), c.length >= 0);
    if (!n) continue;
    EXPECT_EQ(static_cast<long long>(n->Length()), c.length);
    EXPECT_EQ(n->ToExtended(), c.value);
    EXPECT_EQ(n->HasFraction(), c.fraction);
  }
}

// The value is rounded once, to extended precision or to a double, and
// whatever separator the process's locale has.
TEST(ScanDecimal, RoundsOnceWhateverTheLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const std::optional<ScannedDecimal> tenth = ScanDecimal("0.1", kHeader);
  ASSERT_TRUE(tenth);
  EXPECT_EQ(tenth->ToExtended(), 0.1L);
  EXPECT_EQ(tenth->ToDouble(), 0.1);
  // Halfway between two doubles by less than extended precision holds:
  // rounded through long double it would go the other way.
  const std::optional<ScannedDecimal> near = ScanDecimal("9007199254740993.0000000000000001", kHeader);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->ToDouble(), 9007199254740994.0);
  EXPECT_EQ(ScanDecimal("1e400", kHeader)->ToDouble(), std::nullopt);
  EXPECT_TRUE(std::isinf(ScanDecimal("1e5000", kHeader)->ToExtended()));
  EXPECT_EQ(ScanDecimal("1e-400", kHeader)->ToDouble(), 0.0);
  std::setlocale(LC_ALL, before.c_str());
  if (!comma) GTEST_SKIP() << "de_DE.UTF-8 is not installed: only the C locale was tried";
}

}  // namespace
}  // namespace orolith
