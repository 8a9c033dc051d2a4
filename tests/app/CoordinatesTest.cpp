/*
 * Checks the reading and writing of coordinates and sizes through tables of inputs.
 * ParseCoordinate must accept decimal and degree-minute-second forms with the value expected, and
 * must refuse bad input with an exact message. FormatDecimalDegrees and FormatDms must give exact
 * texts, and their output is fed back to the parser to show it reads back within half the last
 * shown step. ParseWindowSize, ParseRadius and ParseDistance are checked for width, height, unit
 * and their error messages.
 */
#include "app/Coordinates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orolith {
namespace {

// Short aliases that keep each table row on one line.
constexpr auto kLat = CoordinateAxis::Latitude;
constexpr auto kLon = CoordinateAxis::Longitude;

// One input that must parse. separator is the decimal separator handed to the parser, and degrees
// is the signed value expected, with south and west negative.
struct Accepted {
  const char* text;
  CoordinateAxis axis;
  char separator;
  double degrees;
};

// Every written form, each hemisphere, both separators.
const Accepted kAccepted[] = {
    {"49.6", kLat, '.', 49.6},
    {" 49.6 ", kLat, '.', 49.6},
    {"49,6", kLat, ',', 49.6},         // the locale's separator
    {"49.6", kLat, ',', 49.6},         // and "." with it
    {".5", kLat, '.', 0.5},
    {"-6.25", kLon, '.', -6.25},
    {"+6.25", kLon, '.', 6.25},
    {"\u22126.25", kLon, '.', -6.25},  // the typographic minus
    {"49\u00B036'30\"N", kLat, '.', 49 + 36 / 60.0 + 30 / 3600.0},
    {"49 36 30 N", kLat, '.', 49 + 36 / 60.0 + 30 / 3600.0},
    {"49:36:30", kLat, '.', 49 + 36 / 60.0 + 30 / 3600.0},
    {"49\u00BA36\u201930\u201DN", kLat, '.', 49 + 36 / 60.0 + 30 / 3600.0},  // as word processors set them
    {"49\u00B036'30''", kLat, '.', 49 + 36 / 60.0 + 30 / 3600.0},
    {"N 49 36.5", kLat, '.', 49 + 36.5 / 60},
    {"n49 36,5", kLat, ',', 49 + 36.5 / 60},
    {"6\u00B07.5'E", kLon, '.', 6.125},
    {"6\u00B07,5'E", kLon, ',', 6.125},
    {"W 70 12", kLon, '.', -70.2},
    {"70 12 w", kLon, '.', -70.2},
    {"-70 12", kLon, '.', -70.2},  // a sign means what the letter does
    {"33\u00B052\u203204.5\u2033S", kLat, '.', -(33 + 52 / 60.0 + 4.5 / 3600)},
    {"S 0 30", kLat, '.', -0.5},
    {"49.5\u00B0 N", kLat, '.', 49.5},
    {"90 N", kLat, '.', 90},
    {"-90", kLat, '.', -90},
    {"180 W", kLon, '.', -180},
    {"359.5", kLon, '.', 359.5},  // tiles may count east to 360
    {"-360", kLon, '.', -360},
};

// Every row is checked even after a failure, and the message names the text and the parser's error
// so the failing row can be found.
TEST(ParseCoordinate, AcceptsEveryForm) {
  for (const Accepted& a : kAccepted) {
    const Reading<Extended> r = ParseCoordinate(a.text, a.axis, a.separator);
    EXPECT_TRUE(r.Ok()) << a.text << ": " << r.Error;
    // Value is Extended, so it is cast to double for EXPECT_NEAR. For example, "49 36 30 N" must
    // give 49 + 0.6 + 0.0083333… = 49.608333… within 1e-12.
    EXPECT_NEAR(static_cast<double>(r.Value), a.degrees, 1e-12) << a.text;
  }
}

// Plain decimals are formed as the spin edits form what is typed, so an
// edge given on the command line is the edge the window would hold.
TEST(ParseCoordinate, DecimalsAreFormedInExtendedPrecision) {
  // EXPECT_EQ against long double literals is exact. Wherever long double is wider than double, a
  // value first rounded to double would differ from 49.6L and fail.
  EXPECT_EQ(ParseCoordinate("49.6", kLat, '.').Value, 49.6L);
  EXPECT_EQ(ParseCoordinate("-5.745833333333333", kLon, '.').Value, -5.745833333333333L);
}

// One input that must be refused. why is the exact Error text expected, compared whole rather than
// searched.
struct Refused {
  const char* text;
  CoordinateAxis axis;
  char separator;
  const char* why;
};

// The messages show which check fires for each input. "49 60" fails on the minutes, and "1e5" is
// refused as if "e" were a hemisphere letter with "5" after it. A latitude or longitude with a
// hemisphere letter is held to ±90 or ±180, while a plain signed longitude is held to ±360. An
// empty or blank entry gets a message that names its axis.
const Refused kRefused[] = {
    {"", kLat, '.', "enter a latitude"},
    {"   ", kLon, '.', "enter a longitude"},
    {"abc", kLat, '.', "unexpected \"a\""},
    {"49,6", kLat, '.', "unexpected \",\""},  // not the separator here
    {"49;6", kLat, ',', "unexpected \";\""},
    {"--5", kLat, '.', "unexpected \"-\""},
    {"49 60", kLat, '.', "minutes must be less than 60"},
    {"49 36 60", kLat, '.', "seconds must be less than 60"},
    {"49\u00B075'", kLat, '.', "minutes must be less than 60"},
    {"49.5 30", kLat, '.', "only the last of degrees, minutes and seconds may have a fraction"},
    {"49 30.5 10", kLat, '.', "only the last of degrees, minutes and seconds may have a fraction"},
    {"49 36 30 15", kLat, '.', "more than degrees, minutes and seconds"},
    {"90.5", kLat, '.', "a latitude lies within 90\u00B0 south and 90\u00B0 north"},
    {"90 0 1 S", kLat, '.', "a latitude lies within 90\u00B0 south and 90\u00B0 north"},
    {"180 0 1 E", kLon, '.', "a longitude lies within 180\u00B0 west and 180\u00B0 east"},
    {"360.5", kLon, '.', "a longitude lies within -360 and 360 degrees"},
    {"-49 S", kLat, '.', "give a sign or a hemisphere letter, not both"},
    {"+6 E", kLon, '.', "give a sign or a hemisphere letter, not both"},
    {"49 E", kLat, '.', "a latitude takes N or S"},
    {"6 N", kLon, '.', "a longitude takes E or W"},
    {"N 49 S", kLat, '.', "more than one hemisphere letter"},
    {"49 N 30", kLat, '.', "nothing may follow the hemisphere letter"},
    {"1e5", kLon, '.', "nothing may follow the hemisphere letter"},
    {"N", kLat, '.', "no number"},
    {"36'", kLat, '.', "\"'\" marks the minutes but stands after the degrees"},
    {"49\u00B030\"", kLat, '.', "\"\"\" marks the seconds but stands after the minutes"},
    {"49:", kLat, '.', "a number must follow \":\""},
    {"49\u00B0\u00B0", kLat, '.', "unexpected \"\u00B0\""},
};

// The value read is printed on an unexpected success, to show what the parser made of the text.
TEST(ParseCoordinate, RefusesWithTheReason) {
  for (const Refused& r : kRefused) {
    const Reading<Extended> reading = ParseCoordinate(r.text, r.axis, r.separator);
    EXPECT_FALSE(reading.Ok()) << r.text << " read as " << static_cast<double>(reading.Value);
    EXPECT_EQ(reading.Error, r.why) << r.text;
  }
}

// Values are rounded to six decimals and shown with the separator given. -0.0000001 rounds to zero
// and must show no minus sign.
TEST(FormatCoordinate, DecimalDegreesToSixDecimals) {
  EXPECT_EQ(FormatDecimalDegrees(49.604166666666667, '.'), "49.604167");
  EXPECT_EQ(FormatDecimalDegrees(-6.1208333333333, ','), "-6,120833");
  EXPECT_EQ(FormatDecimalDegrees(-0.0000001, '.'), "0.000000");  // no "-0"
  EXPECT_EQ(FormatDecimalDegrees(180, '.'), "180.000000");
}

// Seconds are rounded to a tenth and the carry runs upward: 5.99999999° is 5°59'59.99996", which
// rounds to 60.0" and becomes 6°00'00.0". The sign picks the letter. Longitudes outside ±180 wrap:
// 252 E is 360 − 252 = 108 W, and -190.5 becomes 169.5 E, which is 169°30'. NaN and 1e300 give an
// empty string.
TEST(FormatCoordinate, DegreesMinutesSecondsToATenth) {
  EXPECT_EQ(FormatDms(49.604166666666667, kLat, '.'), "49\u00B036'15.0\"N");
  EXPECT_EQ(FormatDms(-6.1208333333333, kLon, '.'), "6\u00B007'15.0\"W");
  EXPECT_EQ(FormatDms(-33.867912, kLat, ','), "33\u00B052'04,5\"S");
  EXPECT_EQ(FormatDms(5.99999999, kLon, '.'), "6\u00B000'00.0\"E");  // the carry reaches the degrees
  EXPECT_EQ(FormatDms(-0.00000001, kLat, '.'), "0\u00B000'00.0\"N");
  EXPECT_EQ(FormatDms(252, kLon, '.'), "108\u00B000'00.0\"W");  // a longitude past the 180th meridian
  EXPECT_EQ(FormatDms(-190.5, kLon, '.'), "169\u00B030'00.0\"E");
  EXPECT_EQ(FormatDms(NAN, kLat, '.'), "");
  EXPECT_EQ(FormatDms(1e300, kLon, '.'), "");
}

// What the status line shows can be typed back in.
TEST(FormatCoordinate, ShownTextsReadBack) {
  // Every value is written and read on the longitude axis, so 89.99583333 is read without the
  // latitude limit. The tolerances are half the shown step: 0.05" for a tenth of a second, 0.5e-6
  // for the sixth decimal.
  for (double v : {49.604166666666667, -70.2, 0.0083333333, -179.99583333, 89.99583333}) {
    for (char separator : {'.', ','}) {
      const Reading<Extended> dms = ParseCoordinate(FormatDms(v, kLon, separator), kLon, separator);
      ASSERT_TRUE(dms.Ok()) << v << ": " << dms.Error;
      EXPECT_NEAR(static_cast<double>(dms.Value), v, 0.05 / 3600) << v;
      const Reading<Extended> decimal = ParseCoordinate(FormatDecimalDegrees(v, separator), kLon, separator);
      ASSERT_TRUE(decimal.Ok()) << v << ": " << decimal.Error;
      EXPECT_NEAR(static_cast<double>(decimal.Value), v, 0.5e-6) << v;
    }
  }
}

// One number gives a square, a missing unit means km, and the "x" and the unit are read in either
// case. Degrees may be written "deg" or "°".
TEST(ParseSize, WidthHeightAndUnit) {
  struct Case {
    const char* text;
    double width, height;
    SizeUnit unit;
  };
  const Case cases[] = {
      {"20km", 20, 20, SizeUnit::Kilometres},  {"20", 20, 20, SizeUnit::Kilometres},
      {"20x10km", 20, 10, SizeUnit::Kilometres}, {"20 X 10 KM", 20, 10, SizeUnit::Kilometres},
      {"0.5deg", 0.5, 0.5, SizeUnit::Degrees},  {"0.5x0.25\u00B0", 0.5, 0.25, SizeUnit::Degrees},
  };
  for (const Case& c : cases) {
    const Reading<WindowSize> r = ParseWindowSize(c.text);
    ASSERT_TRUE(r.Ok()) << c.text << ": " << r.Error;
    EXPECT_EQ(r.Value.Width, c.width) << c.text;
    EXPECT_EQ(r.Value.Height, c.height) << c.text;
    EXPECT_EQ(r.Value.Unit, c.unit) << c.text;
  }
  // Pairs of input and exact error. A minus is refused where the width belongs, and "20,5km" shows
  // that a comma is not read as a decimal separator here.
  const std::pair<const char*, const char*> refused[] = {
      {"", "no width"},
      {"0km", "the width \"0\" is not more than 0"},
      {"-5km", "unexpected \"-\" where the width belongs"},
      {"20x", "no height"},
      {"20x0", "the height \"0\" is not more than 0"},
      {"20mi", "the unit \"mi\" is neither km nor deg"},
      {"20,5km", "the unit \",5km\" is neither km nor deg"},  // the command line's numbers take "."
  };
  for (const auto& [text, why] : refused) EXPECT_EQ(ParseWindowSize(text).Error, why) << text;
}

// Radius r gives a square of side 2r in km, so 10 gives 20 × 20. Leading blanks and a space before
// "km" are accepted.
TEST(ParseSize, RadiusIsTheSquareAroundTheCircle) {
  for (const char* text : {"10", "10km", " 10 km"}) {
    const Reading<WindowSize> r = ParseRadius(text);
    ASSERT_TRUE(r.Ok()) << text << ": " << r.Error;
    EXPECT_EQ(r.Value.Width, 20);
    EXPECT_EQ(r.Value.Height, 20);
    EXPECT_EQ(r.Value.Unit, SizeUnit::Kilometres);
  }
  // A radius in degrees is refused, and a zero radius is quoted back in its message.
  EXPECT_EQ(ParseRadius("10deg").Error, "a radius is given in km");
  EXPECT_EQ(ParseRadius("0").Error, "the radius \"0\" is not more than 0");
}

// "." is accepted beside the separator given, surrounding blanks are dropped, and a unit is
// refused.
TEST(ParseSize, DistanceTakesEitherSeparator) {
  EXPECT_EQ(ParseDistance("2,5", ',').Value, 2.5);
  EXPECT_EQ(ParseDistance("2.5", ',').Value, 2.5);
  EXPECT_EQ(ParseDistance(" 12 ", '.').Value, 12);
  EXPECT_EQ(ParseDistance("", '.').Error, "no distance");
  EXPECT_EQ(ParseDistance("5 km", '.').Error, "unexpected \"k\" after the distance");
  // The error quotes the text as typed ("0,0"), not the number read from it.
  EXPECT_EQ(ParseDistance("0,0", ',').Error, "the distance \"0,0\" is not more than 0");
}

}  // namespace
}  // namespace orolith
