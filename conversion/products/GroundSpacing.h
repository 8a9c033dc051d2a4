// How far apart neighbouring samples of a latitude/longitude grid lie on the
// ground. The coordinates are WGS 84's, so the distances are taken on its
// ellipsoid: a degree of longitude shrinks with the cosine of the latitude
// (and a little less than a sphere's would), a degree of latitude grows by
// 1% from the equator to the poles. A single scale for the whole grid (one
// number of metres per degree) is right at one latitude only.
#pragma once

namespace orolith {

// Metres between two points degrees of longitude apart on the parallel of
// latitude (degrees): the parallel's radius times the angle. 0 at the poles.
double MetresAlongParallel(double latitude, double degrees);

// Metres between two points degrees of latitude apart on a meridian, centred
// on latitude: the meridian's radius of curvature there times the angle.
double MetresAlongMeridian(double latitude, double degrees);

}  // namespace orolith
