// The grid a conversion is to write when it is not the source's own
// lattice: a coordinate system (the UTM zone of the window's centre, any
// coordinate system GDAL builds, or the source's latitude and longitude at
// another spacing), the distance between its nodes and how heights are
// taken from the source between its samples. What is worked out here needs
// no projection library: the zone of a point, its name and central
// meridian, and the spacing a metric grid gets when none is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sources/Resampling.h"

namespace orolith {

// What the user asked for. Crs: empty for the source's own latitude and
// longitude, "utm" (any case) for the UTM zone of the window's centre, else
// anything GDAL takes for a coordinate system ("EPSG:32632", a PROJ string,
// WKT). Spacing in the target's units (degrees for latitude and longitude);
// unset, the source's spacing at the window's centre rounded to a round
// number of metres (RoundSpacing), or the source's own spacing in degrees.
// Method unset: bilinear for a projected grid, the average of the samples a
// node's cell covers for latitude and longitude.
struct TargetGrid {
  std::string Crs;
  std::optional<double> Spacing;
  std::optional<Resampling> Method;

  // Whether this asks for anything but the source's own lattice.
  bool Resamples() const { return !Crs.empty() || Spacing.has_value(); }
  bool WantsUtm() const;
};

// A zone of the Universal Transverse Mercator on WGS 84: 6 degrees of
// longitude from 180 W eastwards, numbered 1 to 60, north or south of the
// equator.
struct UtmZone {
  int Number = 0;
  bool North = true;

  // 32601..32660 north, 32701..32760 south.
  int Epsg() const { return (North ? 32600 : 32700) + Number; }
  // Longitude of the zone's central meridian, -177 .. 177.
  double CentralMeridian() const { return -183.0 + 6.0 * Number; }
  // "UTM zone 32N".
  std::string Name() const;
  bool operator==(const UtmZone&) const = default;
};

// The zone holding the point: its longitude taken round the globe (190 is
// 170 W), a point on a zone's western meridian (within a nanodegree) in that
// zone, on the equator north. The regular 6-degree zones, without the
// exceptions round Norway and Svalbard.
UtmZone UtmZoneAt(double latitude, double longitude);

// "UTM zone 32N (EPSG:32632)": how the window names the target it offers.
std::string UtmChoiceLabel(const UtmZone& zone);

// A UTM zone keeps its scale error within bounds only near its central
// meridian: no window reaching further than this from it is projected.
inline constexpr double kMaxDegreesFromCentralMeridian = 30.0;

// How far longitude lies from meridian, east positive, taken the short way
// round the globe: -180 .. 180.
double DegreesEastOf(double longitude, double meridian);

// Metres along the meridian per degree of latitude on WGS 84 at latitude.
double MetresPerDegreeOfLatitude(double latitude);

// The round number nearest (as a ratio) to distance: the spacings elevation
// models are published at (1, 2, 5, 10, 12.5, 20, 25, 30, 50, 90, 100, 250,
// 500, 1000, 2000, 2500, 5000, 10000) and 1, 2, 5 times powers of ten beyond
// them. 926 m (30 seconds of latitude) gives 1000, 92.6 gives 90, 30.9
// gives 30. distance must be greater than 0.
double RoundSpacing(double distance);

// The spacing a metric grid gets by default: the source's spacing between
// rows (stepLatitude degrees) in metres at latitude, rounded.
double DefaultMetricSpacing(double stepLatitude, double latitude);

}  // namespace orolith
