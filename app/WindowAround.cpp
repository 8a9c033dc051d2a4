#include "app/WindowAround.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/TileEdges.h"
#include "platform/Checked.h"
#include "platform/Errors.h"

namespace orolith {

LatLonBox BoxAround(double latitude, double longitude, const WindowSize& size) {
  double halfLat = size.Height / 2, halfLon = size.Width / 2;
  if (size.Unit == SizeUnit::Kilometres) {
    const double kmPerDegree = kEarthRadiusKm * std::numbers::pi / 180;
    halfLat /= kmPerDegree;
    const double parallel = std::cos(latitude * std::numbers::pi / 180);
    // Every longitude lies within any distance of a pole; 360 degrees either
    // way hold them all, whichever way the tile counts them.
    halfLon = parallel > 0 ? std::min(halfLon / (kmPerDegree * parallel), 360.0) : 360.0;
  }
  return {latitude + halfLat, latitude - halfLat, longitude - halfLon, longitude + halfLon};
}

namespace {

// Offsets within this many samples of a whole number are taken as it: edges
// computed from degrees miss a boundary by rounding.
constexpr Extended kHair = 1e-6L;

std::string CutText(const WindowFrame& frame, const std::vector<const char*>& sides) {
  std::string text = std::string("The window was cut at the ") + frame.Noun + "'s ";
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (i > 0) text += i + 1 == sides.size() ? " and " : ", ";
    text += sides[i];
  }
  return text + (sides.size() == 1 ? " edge." : " edges.");
}

}  // namespace

WindowFrame FrameOf(const TileSet& set) { return {set.Noun(), set.TurnCols()}; }

TileWindow TileWindowOf(const DemTileHeader& h, const LatLonBox& box, const WindowFrame& frame) {
  if (!(h.StepLat > 0) || !(h.StepLon > 0) || !std::isfinite(h.StepLat) || !std::isfinite(h.StepLon))
    throw Error("The tile's sample spacing cannot place a window around a point");
  // Sample space: u east from the west edge, v south from the north edge.
  const Extended north = (static_cast<Extended>(h.UpperLeftLat) - box.North) / h.StepLat;
  const Extended south = (static_cast<Extended>(h.UpperLeftLat) - box.South) / h.StepLat;
  Extended west = (static_cast<Extended>(box.West) - h.UpperLeftLon) / h.StepLon;
  Extended east = (static_cast<Extended>(box.East) - h.UpperLeftLon) / h.StepLon;
  const Extended rows = h.NumRow, cols = h.NumCol;
  const bool wraps = frame.TurnCols > 0;
  if (wraps) {
    // fmod is exact, so a box however far round keeps its place and width;
    // an infinite west edge turns into NaN here, which is refused below.
    const Extended turn = frame.TurnCols, width = east - west;
    Extended into = std::fmod(west + kHair, turn);
    if (into < 0) into += turn;
    if (into >= turn) into -= turn;  // a hair below 0 rounded up to a whole turn
    west = into - kHair;
    east = west + width;
  }
  // Cell k covers [k - 1, k): the box touches it when k - 1 <= far edge and
  // k > near edge. Written so that a NaN anywhere refuses.
  if (!(south >= -kHair && north < rows - kHair && east >= -kHair && west < cols - kHair && north <= south &&
        west <= east))
    throw Error(std::string("The window around the point lies beyond the ") + frame.Noun + ": it holds no sample");

  std::vector<const char*> cut;
  auto first = [&cut](Extended offset, const char* side) {
    const Extended b = std::floor(offset + kHair);
    if (b < 0) cut.push_back(side);
    return static_cast<std::int64_t>(std::max<Extended>(b, 0));
  };
  auto last = [&cut](Extended offset, Extended count, const char* side) {
    const Extended b = std::floor(offset + kHair) + 1;
    if (b > count && side) cut.push_back(side);
    return static_cast<std::int64_t>(std::min(b, count));
  };
  TileWindow w;
  w.NorthBoundary = first(north, "northern");
  w.SouthBoundary = last(south, rows, "southern");
  w.WestBoundary = first(west, "western");
  w.EastBoundary = wraps ? last(east, static_cast<Extended>(w.WestBoundary) + frame.TurnCols, nullptr)
                         : last(east, cols, "eastern");
  if (!cut.empty()) w.CutMessage = CutText(frame, cut);
  w.North = NorthSouthEdgeAt(h, w.NorthBoundary);
  w.South = NorthSouthEdgeAt(h, w.SouthBoundary);
  w.West = WestEastEdgeAt(h, w.WestBoundary);
  w.East = WestEastEdgeAt(h, w.EastBoundary);
  return w;
}

}  // namespace orolith
