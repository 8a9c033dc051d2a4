// The products' list, the ranges of their parameters with the words the
// user reads, and the colour relief's palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "conversion/products/Palette.h"
#include "conversion/products/Products.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {
namespace {

TEST(Products, EveryProductIsFoundByItsName) {
  ASSERT_EQ(Products().size(), 5u);
  for (const ProductInfo& p : Products()) {
    EXPECT_EQ(ProductNamed(p.Name), p.Kind);
    EXPECT_EQ(ProductOf(p.Kind).Name, p.Name);
    EXPECT_FALSE(p.Extensions.empty());
  }
  // Names that are not in the list give an empty result instead of a default kind, and lower-case
  // "shade" is refused too.
  EXPECT_FALSE(ProductNamed("Slope"));
  EXPECT_FALSE(ProductNamed("shade"));
  EXPECT_EQ(ProductOf(ProductKind::Overlay).Extensions, std::vector<std::string>{".kmz"});
}

// One row of the table below: a label shown on failure, the product checked, a change made to
// default parameters, and the exact message expected.
struct ParameterCase {
  const char* what;
  ProductKind kind;
  std::function<void(ProductParameters&)> set;
  const char* problem;  // nullptr: in range
};

TEST(Products, ParametersOutOfRangeAreNamed) {
  // The separator is fixed to '.' because the expected messages print numbers such as 90.5 and
  // 0.001 with it.
  SetDecimalSeparator('.');
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using enum ProductKind;
  // The checks depend on the kind. A zero ZFactor is refused for Hillshade but not for Slope.
  // Azimuth 360 passes, so both ends of the range are allowed. Contours with default parameters
  // fail because the interval starts at 0.
  const ParameterCase cases[] = {
      {"defaults", Hillshade, [](ProductParameters&) {}, nullptr},
      {"azimuth 360", Hillshade, [](ProductParameters& p) { p.Azimuth = 360; }, nullptr},
      {"azimuth 400", Hillshade, [](ProductParameters& p) { p.Azimuth = 400; },
       "The sun's azimuth must lie between 0 and 360 degrees, not 400"},
      {"azimuth -1", Overlay, [](ProductParameters& p) { p.Azimuth = -1; },
       "The sun's azimuth must lie between 0 and 360 degrees, not -1"},
      {"altitude 90.5", Hillshade, [](ProductParameters& p) { p.Altitude = 90.5; },
       "The sun's altitude must lie between 0 and 90 degrees, not 90.5"},
      {"altitude NaN", Hillshade, [=](ProductParameters& p) { p.Altitude = nan; },
       "The sun's altitude must lie between 0 and 90 degrees, not NAN"},
      {"z 0", Hillshade, [](ProductParameters& p) { p.ZFactor = 0; },
       "The vertical exaggeration must be greater than 0, not 0"},
      {"z for a slope", Slope, [](ProductParameters& p) { p.ZFactor = 0; }, nullptr},
      {"a palette's overlay has no sun", Overlay,
       [](ProductParameters& p) {
         // With a palette set, an Overlay ignores the sun, so even azimuth 999 is not reported;
         // without one, azimuth -1 is refused.
         p.Palette = "terrain";
         p.Azimuth = 999;
       },
       nullptr},
      {"no interval", Contours, [](ProductParameters&) {},
       "The contour interval must be at least 0.01 m, not 0"},
      {"interval 50", Contours, [](ProductParameters& p) { p.Interval = 50; }, nullptr},
      {"interval 0.001", Contours, [](ProductParameters& p) { p.Interval = 0.001; },
       "The contour interval must be at least 0.01 m, not 0.001"},
      {"offset infinite", Contours,
       [](ProductParameters& p) {
         p.Interval = 10;
         p.Offset = INFINITY;
       },
       "The contours' offset must be a number, not INF"},
      {"levels", Contours, [](ProductParameters& p) { p.Levels = {300, 250.5}; }, nullptr},
      {"a level not a number", Contours, [=](ProductParameters& p) { p.Levels = {300, nan}; },
       "A contour level must be a number, not NAN"},
      {"too many levels", Contours, [](ProductParameters& p) { p.Levels.assign(kMaxContourLevels + 1, 1); },
       "At most 10000 contour levels can be given, not 10001"},
      {"a bad palette", Overlay, [](ProductParameters& p) { p.Palette = "0:ff0000,10:00ff"; },
       "Palette stop \"10:00ff\": \"00ff\" is not six hexadecimal digits (stops are HEIGHT:RRGGBB)"},
  };
  // Each case starts from default-constructed parameters, so no case sees another's changes.
  for (const ParameterCase& c : cases) {
    ProductParameters p;
    c.set(p);
    const std::optional<std::string> problem = ProductParameterProblem(c.kind, p);
    if (c.problem) {
      ASSERT_TRUE(problem) << c.what;
      EXPECT_EQ(*problem, c.problem) << c.what;
    } else {
      // Gtest builds the streamed message only when the expectation fails, so *problem is read
      // only when a problem is present.
      EXPECT_FALSE(problem) << c.what << ": " << *problem;
    }
  }
}

TEST(Palette, ColoursBlendBetweenStopsAndHoldBeyondThem) {
  // Spaces around a stop and a leading '#' before the colour are accepted.
  const Palette p = ParsePalette("0:000000, 100:#FF8000 ,300:ffffff");
  EXPECT_EQ(p.At(-50), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(p.At(0), (Rgba{0, 0, 0, 255}));
  // Halfway from 000000 to FF8000: red 255/2 = 127.5 gives 128 and green 128/2 gives 64, so halves
  // round up.
  EXPECT_EQ(p.At(50), (Rgba{128, 64, 0, 255}));
  EXPECT_EQ(p.At(100), (Rgba{255, 128, 0, 255}));
  // Halfway from FF8000 to FFFFFF: green 128 + 127/2 = 191.5 gives 192, and blue 255/2 = 127.5
  // gives 128.
  EXPECT_EQ(p.At(200), (Rgba{255, 192, 128, 255}));
  EXPECT_EQ(p.At(1e9), (Rgba{255, 255, 255, 255}));
  // Only NaN gives alpha 0. Every real height, even one far beyond the stops, is opaque and holds
  // the nearest end colour.
  EXPECT_EQ(p.At(NAN), (Rgba{0, 0, 0, 0}));
  const Palette terrain = ParsePalette("terrain");
  // Only the balance of channels is checked for the named palette, not its exact colours.
  EXPECT_GT(terrain.At(-100).B, terrain.At(-100).R);  // sea
  EXPECT_GT(terrain.At(100).G, terrain.At(100).B);     // lowland
  EXPECT_EQ(NamedPalettes().front().Name, std::string("terrain"));
}

TEST(Palette, StopsThatDoNotReadAreRefused) {
  SetDecimalSeparator('.');
  const std::pair<const char*, const char*> cases[] = {
      {"", "There is no palette \"\": give terrain or stops HEIGHT:RRGGBB,..."},
      {"rainbow", "There is no palette \"rainbow\": give terrain or stops HEIGHT:RRGGBB,..."},
      {"0:000000,x:ffffff", "Palette stop \"x:ffffff\": \"x\" is not a height (stops are HEIGHT:RRGGBB)"},
      {"0:000000,ffffff",
       "Palette stop \"ffffff\": no colon between the height and the colour (stops are HEIGHT:RRGGBB)"},
      {"0:00000g", "Palette stop \"0:00000g\": \"00000g\" is not six hexadecimal digits (stops are HEIGHT:RRGGBB)"},
      {"100:000000,50:ffffff", "Palette heights must rise from stop to stop: 50 follows 100"},
      {"100:000000,100:ffffff", "Palette heights must rise from stop to stop: 100 follows 100"},
  };
  // ParsePalette reports bad text by throwing Error; a normal return means the text was taken,
  // which fails the case.
  for (const auto& [text, message] : cases) {
    try {
      ParsePalette(text);
      ADD_FAILURE() << text << " was taken";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

}  // namespace
}  // namespace orolith
