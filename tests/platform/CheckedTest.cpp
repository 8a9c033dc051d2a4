/*
 * Checks the checked arithmetic helpers, which turn integer overflow, out-of-range conversion,
 * division by zero and invalid or overflowing floating-point results into exceptions whose what()
 * texts are fixed. Extended is the long double type used for floating work, and FloatOverflow
 * arises both in a multiplication and in the conversion to single. Trunc cuts toward zero and
 * Round sends halves to the even neighbour. Underflow is allowed and yields zero rather than an
 * error.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "platform/Checked.h"

namespace orolith {
namespace {

// Answers the message of an E thrown by f, or "no error" when f returns; any other exception type
// escapes and fails the test.
template <typename E, typename F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "no error";
}

TEST(Checked, IntegerOverflowAndRangeRaiseWithTheirTexts) {
  EXPECT_EQ(MessageOf<IntegerOverflowError>([] { checked::Add<int32_t>(INT32_MAX, 1); }), "Integer overflow");
  // 60000 * 48000 = 2880000000, above INT32_MAX (2147483647).
  EXPECT_EQ(MessageOf<IntegerOverflowError>([] { checked::Mul<int32_t>(6000 * 10, 4800 * 10); }),
            "Integer overflow");
  // -INT32_MIN does not fit in int32, so this division overflows.
  EXPECT_EQ(MessageOf<IntegerOverflowError>([] { checked::Div<int32_t>(INT32_MIN, -1); }), "Integer overflow");
  // 65536 is one above the uint16 maximum.
  EXPECT_EQ(MessageOf<RangeCheckError>([] { checked::Range<uint16_t>(int64_t{65536}); }), "Range check error");
  EXPECT_EQ(MessageOf<RangeCheckError>([] { checked::Range<uint16_t>(-1); }), "Range check error");
  EXPECT_EQ(MessageOf<DivByZeroError>([] { checked::Div(7, 0); }), "Division by zero");
  EXPECT_EQ(checked::Mul<int32_t>(6000, 4800), 28800000);
  EXPECT_EQ(checked::Range<uint16_t>(int64_t{65535}), 65535);
  EXPECT_EQ(checked::Div(-7, 2), -3);  // truncates toward zero
}

TEST(Checked, FloatErrorsCarryTheirTexts) {
  EXPECT_EQ(MessageOf<ZeroDivideError>([] { checked::FDiv(1, 0); }), "Floating point division by zero");
  EXPECT_EQ(MessageOf<InvalidOpError>([] { checked::FDiv(0, 0); }), "Invalid floating point operation");
  // 1e39 is above the float maximum, about 3.4e38.
  EXPECT_EQ(MessageOf<FloatOverflowError>([] { checked::ToSingle(1e39L); }), "Floating point overflow");
  EXPECT_EQ(MessageOf<FloatOverflowError>([] { checked::FMul(LDBL_MAX, 2); }), "Floating point overflow");
  // 1e19 is above the int64 maximum, about 9.22e18, so Trunc cannot give a result.
  EXPECT_EQ(MessageOf<InvalidOpError>([] { checked::Trunc(1e19L); }), "Invalid floating point operation");
  EXPECT_EQ(MessageOf<InvalidOpError>([] { checked::Trunc(std::numeric_limits<Extended>::quiet_NaN()); }),
            "Invalid floating point operation");
  // Underflow passes silently.
  EXPECT_EQ(checked::FMul(LDBL_MIN, LDBL_MIN), 0.0L);
}

TEST(Checked, TruncAndRoundFollowTheirRules) {
  EXPECT_EQ(checked::Trunc(-0.000122L), 0);
  EXPECT_EQ(checked::Trunc(5999.99988L), 5999);
  EXPECT_EQ(checked::Trunc(-2.7L), -2);
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  EXPECT_EQ(checked::Round(2.5L), 2);
  EXPECT_EQ(checked::Round(3.5L), 4);
  EXPECT_EQ(checked::Round(-2.5L), -2);
}

TEST(Checked, ExtendedHasSixtyFourBitMantissa) { EXPECT_EQ(std::numeric_limits<Extended>::digits, 64); }

}  // namespace
}  // namespace orolith
