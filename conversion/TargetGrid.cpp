#include "conversion/TargetGrid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

namespace orolith {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// WGS 84's ellipsoid.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;

}  // namespace

bool TargetGrid::WantsUtm() const { return Lower(Crs) == "utm"; }

std::string UtmZone::Name() const { return "UTM zone " + std::to_string(Number) + (North ? "N" : "S"); }

UtmZone UtmZoneAt(double latitude, double longitude) {
  // Round the globe into -180 .. 180 first, so a longitude past 180 on a
  // set that wraps lies in the zone it stands for; to a nanodegree, so that
  // a centre worked out from edges on a zone's meridian lies on it, not a
  // rounding error to its west.
  double lon = std::round(longitude * 1e9) / 1e9;
  lon -= 360.0 * std::floor((lon + 180.0) / 360.0);
  const int number = std::clamp(static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1, 1, 60);
  return {number, latitude >= 0};
}

std::string UtmChoiceLabel(const UtmZone& zone) {
  return zone.Name() + " (EPSG:" + std::to_string(zone.Epsg()) + ")";
}

double DegreesEastOf(double longitude, double meridian) {
  const double d = longitude - meridian;
  return d - 360.0 * std::floor((d + 180.0) / 360.0);
}

double MetresPerDegreeOfLatitude(double latitude) {
  // The meridian's radius of curvature, M = a (1 - e^2) / (1 - e^2 sin^2)^1.5.
  const double e2 = kFlattening * (2 - kFlattening);
  const double s = std::sin(latitude * std::numbers::pi / 180.0);
  const double m = kSemiMajorAxis * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
  return m * std::numbers::pi / 180.0;
}

double RoundSpacing(double distance) {
  // The published spacings cover what elevation models are made at; the
  // decades beyond them get 1, 2 and 5.
  static constexpr std::array<double, 18> kPublished{1,  2,  5,   10,  12.5, 20,   25,   30,   50,
                                                     90, 100, 250, 500, 1000, 2000, 2500, 5000, 10000};
  std::vector<double> candidates(kPublished.begin(), kPublished.end());
  const double decade = std::pow(10.0, std::floor(std::log10(distance)));
  for (double d : {decade / 10, decade, decade * 10})
    for (double m : {1.0, 2.0, 5.0})
      if (m * d < kPublished.front() || m * d > kPublished.back()) candidates.push_back(m * d);
  double best = candidates.front();
  for (double c : candidates)
    if (std::abs(std::log(c / distance)) < std::abs(std::log(best / distance))) best = c;
  return best;
}

double DefaultMetricSpacing(double stepLatitude, double latitude) {
  return RoundSpacing(std::abs(stepLatitude) * MetresPerDegreeOfLatitude(latitude));
}

}  // namespace orolith
