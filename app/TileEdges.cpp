/*
 * Derives the four edge edits' bounds, values and increments from a tile header, and the value an
 * edit ends up holding. Every front end builds its window from the same header arithmetic.
 */
#include "app/TileEdges.h"

#include "controls/SpinValue.h"
#include "platform/Checked.h"

namespace orolith {

Edges<float> TileEdgeSetup::Values() const {
  return {WrittenEdgeValue(North, North.TileEdge), WrittenEdgeValue(South, South.TileEdge),
          WrittenEdgeValue(West, West.TileEdge), WrittenEdgeValue(East, East.TileEdge)};
}

TileEdgeSetup EdgesForTile(const DemTileHeader& h, bool wraps) {
  using namespace checked;
  const Extended lat = h.UpperLeftLat, lon = h.UpperLeftLon;
  const float north = ToSingle(lat), west = ToSingle(lon);
  // Example: UpperLeftLat 50, NumRow 1200 and StepLat 1/1200 give a south edge of 49.
  const float south = ToSingle(FSub(lat, FMul(h.NumRow, h.StepLat)));
  const Extended eastEdge = FAdd(FMul(h.NumCol, h.StepLon), lon);
  const float east = ToSingle(eastEdge);
  // Only the bound moves a turn east; the east edge's written value stays the box's edge.
  const float eastBound = wraps ? ToSingle(FAdd(eastEdge, 360)) : east;
  const float stepLat = ToSingle(h.StepLat), stepLon = ToSingle(h.StepLon);
  return {{kNorthEdgeBounds, false, north, north, stepLat},
          {kSouthEdgeBounds, true, south, south, stepLat},
          {kWestEdgeBounds, true, west, west, stepLon},
          {kEastEdgeBounds, false, east, eastBound, stepLon}};
}

float NorthSouthEdgeAt(const DemTileHeader& header, std::int64_t boundary) {
  return static_cast<float>(RowLatitude(header, boundary + 1));
}

float WestEastEdgeAt(const DemTileHeader& header, std::int64_t boundary) {
  return static_cast<float>(ColumnLongitude(header, boundary + 1));
}

float WrittenEdgeValue(const EdgeSetup& edit, float v) {
  // The text is written and read with the same separator, so "." serves.
  const float bounded = spin::BoundValue(v, edit.MinValue(), edit.MaxValue());
  // Bounding, formatting and reading back rounds v to what the edit's text can hold. The parse
  // result is dereferenced unchecked, as its text was just produced by FormatValue.
  return *spin::ParseValue(spin::FormatValue(bounded, '.'), '.');
}

}  // namespace orolith
