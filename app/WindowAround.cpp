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
  // Cell space: u east and v south from the north-west corner of the first
  // sample's cell, which lies half a step north and west of its position,
  // so that the cell of row (column) k covers [k - 1, k).
  const Extended north = (static_cast<Extended>(h.UpperLeftLat) - box.North) / h.StepLat + 0.5L;
  const Extended south = (static_cast<Extended>(h.UpperLeftLat) - box.South) / h.StepLat + 0.5L;
  Extended west = (static_cast<Extended>(box.West) - h.UpperLeftLon) / h.StepLon + 0.5L;
  Extended east = (static_cast<Extended>(box.East) - h.UpperLeftLon) / h.StepLon + 0.5L;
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
  // The cells reaching into the box: from the first whose far side lies past
  // the near edge to the last whose near side lies before the far edge, a
  // hair either way; a box no thicker than a hair on a border takes the
  // cell past it. As boundaries, [first, last).
  struct Span {
    Extended first, last;
  };
  auto span = [](Extended near, Extended far) {
    const Extended first = std::floor(near + kHair);
    return Span{first, std::max(std::ceil(far - kHair), first + 1)};
  };
  const Span rowSpan = span(north, south), colSpan = span(west, east);
  // Written so that a NaN anywhere refuses.
  if (!(north <= south && west <= east && rowSpan.first < rows && rowSpan.last > 0 && colSpan.first < cols &&
        colSpan.last > 0))
    throw Error(std::string("The window around the point lies beyond the ") + frame.Noun + ": it holds no sample");

  std::vector<const char*> cut;
  auto held = [&cut](Extended b, Extended lowest, Extended highest, const char* lowSide, const char* highSide) {
    if (b < lowest && lowSide) cut.push_back(lowSide);
    if (b > highest && highSide) cut.push_back(highSide);
    return static_cast<std::int64_t>(std::clamp(b, lowest, highest));
  };
  TileWindow w;
  w.NorthBoundary = held(rowSpan.first, 0, rows, "northern", nullptr);
  w.SouthBoundary = held(rowSpan.last, 0, rows, nullptr, "southern");
  w.WestBoundary = held(colSpan.first, 0, cols, "western", nullptr);
  // Round the globe nothing cuts it: it takes one turn at most.
  const Extended eastmost = wraps ? static_cast<Extended>(w.WestBoundary) + frame.TurnCols : cols;
  w.EastBoundary = held(colSpan.last, 0, eastmost, nullptr, wraps ? nullptr : "eastern");
  if (!cut.empty()) w.CutMessage = CutText(frame, cut);
  w.North = NorthSouthEdgeAt(h, w.NorthBoundary);
  w.South = NorthSouthEdgeAt(h, w.SouthBoundary);
  w.West = WestEastEdgeAt(h, w.WestBoundary);
  w.East = WestEastEdgeAt(h, w.EastBoundary);
  return w;
}

}  // namespace orolith
