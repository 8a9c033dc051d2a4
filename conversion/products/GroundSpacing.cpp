#include "conversion/products/GroundSpacing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orolith {

namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

double SinSquared(double latitude) {
  const double s = std::sin(latitude * kRadiansPerDegree);
  return s * s;
}

}  // namespace

double MetresAlongParallel(double latitude, double degrees) {
  // The prime vertical's radius of curvature, times the cosine: the
  // parallel's own radius. Past the poles (a lattice's edge rounded out)
  // there is no parallel left.
  const double primeVertical = kSemiMajorAxis / std::sqrt(1 - kEccentricitySquared * SinSquared(latitude));
  const double cosine = std::max(0.0, std::cos(latitude * kRadiansPerDegree));
  return primeVertical * cosine * degrees * kRadiansPerDegree;
}

double MetresAlongMeridian(double latitude, double degrees) {
  const double w = 1 - kEccentricitySquared * SinSquared(latitude);
  const double meridian = kSemiMajorAxis * (1 - kEccentricitySquared) / (w * std::sqrt(w));
  return meridian * degrees * kRadiansPerDegree;
}

}  // namespace orolith
