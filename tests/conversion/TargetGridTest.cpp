// What a target grid is worked out from without a projection library: the
// UTM zone of a point and its names, the round spacings, the resampling
// methods' names.
#include <gtest/gtest.h>

#include <cmath>

#include "conversion/TargetGrid.h"

namespace orolith {
namespace {

TEST(UtmZone, OfPointsRoundTheGlobe) {
  struct Case {
    double lat, lon;
    int zone;
    bool north;
  };
  const Case cases[] = {
      {49.8, 6.1375, 32, true},       // Luxembourg
      {65, -120.00000000001, 11, true},  // on a zone's western meridian, within rounding
      {-33.9, 18.4, 34, false},       // Cape Town
      {0, 0, 31, true},               // the equator counts north
      {-0.0001, 179.99, 60, false},
      {10, 180, 1, true},             // the meridian is 180 W too
      {10, -180, 1, true},
      {10, 190, 2, true},             // past 180 on a set round the globe: 170 W
      {10, -186, 60, true},
  };
  for (const Case& c : cases) {
    const UtmZone z = UtmZoneAt(c.lat, c.lon);
    EXPECT_EQ(z, (UtmZone{c.zone, c.north})) << c.lat << " " << c.lon << ": " << z.Name();
  }
}

TEST(UtmZone, NamesCodesAndCentralMeridians) {
  const UtmZone lux{32, true}, cape{34, false};
  EXPECT_EQ(lux.Name(), "UTM zone 32N");
  EXPECT_EQ(lux.Epsg(), 32632);
  EXPECT_EQ(lux.CentralMeridian(), 9);
  EXPECT_EQ(UtmChoiceLabel(lux), "UTM zone 32N (EPSG:32632)");
  EXPECT_EQ(cape.Name(), "UTM zone 34S");
  EXPECT_EQ(cape.Epsg(), 32734);
  EXPECT_EQ((UtmZone{1, true}).CentralMeridian(), -177);
  EXPECT_EQ((UtmZone{60, true}).CentralMeridian(), 177);
  // The short way round: 190 lies 7 degrees east of zone 1's meridian.
  EXPECT_DOUBLE_EQ(DegreesEastOf(190, -177), 7);
  EXPECT_DOUBLE_EQ(DegreesEastOf(170, -177), -13);
}

TEST(Spacing, RoundNumbersOfMetres) {
  struct Case {
    double distance, round;
  };
  const Case cases[] = {{926.6, 1000}, {92.66, 90}, {30.89, 30}, {463, 500}, {231, 250}, {10.3, 10},
                        {13, 12.5},    {3.1, 2},    {0.31, 0.2}, {31000, 20000}, {80000, 100000}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundSpacing(c.distance), c.round) << c.distance;
  // The spacing between rows of 30, 3 and 1 arc seconds, wherever the
  // window lies.
  for (const double lat : {0.0, 49.8, -70.0}) {
    EXPECT_EQ(DefaultMetricSpacing(30 / 3600.0, lat), 1000) << lat;
    EXPECT_EQ(DefaultMetricSpacing(3 / 3600.0, lat), 90) << lat;
    EXPECT_EQ(DefaultMetricSpacing(1 / 3600.0, lat), 30) << lat;
  }
  // A degree of latitude on WGS 84: 110.574 km at the equator, 111.694 km
  // at the poles.
  EXPECT_NEAR(MetresPerDegreeOfLatitude(0), 110574.3, 0.1);
  EXPECT_NEAR(MetresPerDegreeOfLatitude(90), 111693.9, 0.1);
}

TEST(Resampling, NamesReadInAnyCase) {
  for (const std::string& name : ResamplingNames()) {
    const std::optional<Resampling> m = ResamplingNamed(name);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(ResamplingName(*m), name);
  }
  EXPECT_EQ(ResamplingNamed("Bilinear"), Resampling::Bilinear);
  EXPECT_FALSE(ResamplingNamed("lanczos"));
  EXPECT_FALSE(ResamplingNamed(""));
  EXPECT_TRUE((TargetGrid{"UTM", {}, {}}).WantsUtm());
  EXPECT_FALSE((TargetGrid{"EPSG:32632", {}, {}}).WantsUtm());
  EXPECT_FALSE((TargetGrid{}).Resamples());
  EXPECT_TRUE((TargetGrid{"", 0.05, {}}).Resamples());
}

}  // namespace
}  // namespace orolith
