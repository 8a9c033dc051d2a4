/*
 * Tests ParseValue, which reads text with a given decimal separator into an optional float, and
 * SnapValue, which floors a value onto a grid starting at a lower end with steps of an increment.
 * Each table runs through one loop with SCOPED_TRACE naming the case. A read must match the
 * expected value in presence and then in value. A failing snap must throw an Error with exactly
 * the listed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "controls/SpinValue.h"
#include "platform/Errors.h"

namespace orolith::spin {
namespace {

struct ReadCase {
  const char* text;
  // The character read as the decimal point: "1,5" reads as 1.5 with ',' and is refused with '.'.
  char separator;
  std::optional<float> expected;  // nothing: unreadable
};

TEST(SpinValue, ReadsTheTextOrRefusesIt) {
  const ReadCase cases[] = {
      {"", '.', std::nullopt},
      {"-", '.', std::nullopt},
      {"+", '.', std::nullopt},
      {"   ", '.', std::nullopt},
      {"12abc", '.', std::nullopt},
      {"12 ", '.', std::nullopt},
      {" 12", '.', 12.0f},
      {"1.5e2", '.', 150.0f},
      {"1.5E+2", '.', 150.0f},
      {"-25e-1", '.', -2.5f},
      {".", '.', 0.0f},
      {"-.5", '.', -0.5f},
      {"7.", '.', 7.0f},
      {"e5", '.', 0.0f},  // a mantissa without digits counts as 0
      {"1e", '.', std::nullopt},
      {"1e+", '.', std::nullopt},
      {"1e39", '.', std::nullopt},
      {"-1e39", '.', std::nullopt},
      {"1e99999999999", '.', std::nullopt},
      {"1e-99999999999", '.', 0.0f},  // underflow passes silently
      {"3.4028235e38", '.', std::numeric_limits<float>::max()},  // rounds down onto the largest float
      {"0.1", '.', 0.1f},
      {"1,5", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
      {"--1", '.', std::nullopt},
      {"1,5", ',', 1.5f},
      {"1.5", ',', std::nullopt},
      {",", ',', 0.0f},
      {"-2,5E1", ',', -25.0f},
      {"\xc2\xb9", '.', std::nullopt},  // superscript one is no digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "' separator " + c.separator);
    const auto v = ParseValue(c.text, c.separator);
    // Presence is asserted first, so *c.expected below is read only when both hold a value.
    ASSERT_EQ(v.has_value(), c.expected.has_value());
    if (v) {
      EXPECT_EQ(*v, *c.expected);
    }
  }
}

TEST(SpinValue, SnapsDownOntoTheGridOrFails) {
  EXPECT_EQ(SnapValue(3.7f, 0, 0.5f), 3.5f);
  EXPECT_EQ(SnapValue(-3.7f, -10, 1), -4.0f);
  // 65535 steps of 1 from 0 still snaps, while 65536 in the table below fails.
  EXPECT_EQ(SnapValue(65535, 0, 1), 65535.0f);

  struct ErrorCase {
    float v, minValue, increment;
    const char* message;
  };
  const ErrorCase cases[] = {
      {65536, 0, 1, "Range check error"},
      {70000, 0, 1, "Range check error"},
      {3, 5, 1, "Range check error"},  // below the lower grid end: a negative count
      {3, 0, 0, "Floating point division by zero"},
      {0, 0, 0, "Invalid floating point operation"},
      {3e38f, -3e38f, 1e-30f, "Invalid floating point operation"},  // beyond any integer count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    try {
      SnapValue(c.v, c.minValue, c.increment);
      // Reached only if SnapValue returned instead of throwing.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace orolith::spin
