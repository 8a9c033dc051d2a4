// A latitude or longitude and a window size typed by a user: the first byte
// picks the separator and the axis, the rest up to the first NUL is the
// coordinate and what follows it the size. A coordinate that reads lies on
// its axis and reads back from both of its shown forms; the window around it
// lands in a fixed tile's range or is refused with an error.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/Coordinates.h"
#include "app/WindowAround.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"

using namespace orolith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const CoordinateAxis axis = (data[0] & 2) ? CoordinateAxis::Longitude : CoordinateAxis::Latitude;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string text = rest.substr(0, nul);
  const std::string sizeText = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

  const Reading<Extended> r = ParseCoordinate(text, axis, separator);
  if (!r.Ok()) {
    if (r.Error.empty()) fuzz::Fail("a refusal without a reason");
    return 0;
  }
  const double v = static_cast<double>(r.Value);
  const double limit = axis == CoordinateAxis::Latitude ? 90 : 360;
  if (!(std::fabs(v) <= limit)) fuzz::Fail("a coordinate beyond its axis was read");

  // A longitude's degrees-minutes-seconds name the same meridian, within 180
  // degrees either way.
  const Reading<Extended> dms = ParseCoordinate(FormatDms(v, axis, separator), axis, separator);
  const double turn = axis == CoordinateAxis::Longitude ? 360 : 0;
  const double apart = dms.Ok() ? std::fabs(static_cast<double>(dms.Value) - v) : 0;
  if (!dms.Ok() || std::min(apart, std::fabs(apart - turn)) > 0.051 / 3600)
    fuzz::Fail("the degrees-minutes-seconds text does not read back");
  const Reading<Extended> decimal = ParseCoordinate(FormatDecimalDegrees(v, separator), axis, separator);
  if (!decimal.Ok() || std::fabs(static_cast<double>(decimal.Value) - v) > 0.51e-6)
    fuzz::Fail("the decimal text does not read back");

  const Reading<WindowSize> windowSize = ParseWindowSize(sizeText);
  if (!windowSize.Ok()) return 0;
  if (!(windowSize.Value.Width > 0) || !(windowSize.Value.Height > 0)) fuzz::Fail("a size of nothing was read");
  DemTileHeader h;
  h.NumRow = 90;
  h.NumCol = 95;
  h.UpperLeftLon = 5.745833333333333;
  h.UpperLeftLat = 50.1875;
  h.StepLon = h.StepLat = 0.00833333333333;
  const double lat = axis == CoordinateAxis::Latitude ? v : 49.8;
  const double lon = axis == CoordinateAxis::Longitude ? v : 6.1;
  try {
    const TileWindow w = TileWindowOf(h, BoxAround(lat, lon, windowSize.Value));
    if (!(0 <= w.NorthBoundary && w.NorthBoundary < w.SouthBoundary && w.SouthBoundary <= h.NumRow &&
          0 <= w.WestBoundary && w.WestBoundary < w.EastBoundary && w.EastBoundary <= h.NumCol))
      fuzz::Fail("a window outside the tile");
  } catch (const Error&) {
  }
  // A global 30" box, which wraps: the window holds at most one turn, its
  // west edge within the first.
  DemTileHeader globe = h;
  globe.NumRow = 21600;
  globe.NumCol = 43200;
  globe.UpperLeftLon = -179.99583333333333;
  globe.UpperLeftLat = 89.99583333333333;
  try {
    const TileWindow w = TileWindowOf(globe, BoxAround(lat, lon, windowSize.Value), {"set", globe.NumCol});
    if (!(0 <= w.WestBoundary && w.WestBoundary < globe.NumCol && w.WestBoundary < w.EastBoundary &&
          w.EastBoundary <= w.WestBoundary + globe.NumCol) ||
        w.CutMessage.find("western") != std::string::npos || w.CutMessage.find("eastern") != std::string::npos)
      fuzz::Fail("a window round the globe off its turn, or cut west or east");
  } catch (const Error&) {
  }
  return 0;
}
