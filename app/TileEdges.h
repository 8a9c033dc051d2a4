// The four edges of the window (north, south, west, east) as loading a tile
// sets up the edits that hold them, and an edge value "as if typed" into one
// of those edits. The window applies these
// to its widgets; the command-line tool and the benchmarks take their edges
// from the same place, so their windows are the window's.
#pragma once

#include <cstdint>

#include "conversion/SelectionWindow.h"
#include "sources/TileHeader.h"

namespace orolith {

// The range an edge's edit allows before a tile sets its inner bound.
struct EdgeBounds {
  float Min;
  float Max;
};
inline constexpr EdgeBounds kNorthEdgeBounds{-90, 90};
inline constexpr EdgeBounds kSouthEdgeBounds{-90, 90};
inline constexpr EdgeBounds kWestEdgeBounds{-360, 360};
inline constexpr EdgeBounds kEastEdgeBounds{-360, 400};  // not 360

// One edit after a load: the tile replaces one of its bounds with the tile's
// own edge, writes that edge as its value and gives it the tile's step as its
// increment, in that order. The other bound keeps the layout's.
struct EdgeSetup {
  EdgeBounds Layout;
  bool TileSetsMin;  // false: the tile sets MaxValue
  float TileEdge;    // the value written
  float Bound;       // the bound set: the tile's edge, but see EdgesForTile
  float Increment;

  float MinValue() const { return TileSetsMin ? Bound : Layout.Min; }
  float MaxValue() const { return TileSetsMin ? Layout.Max : Bound; }
};

struct TileEdgeSetup {
  EdgeSetup North, South, West, East;
  // The values the four edits hold once the load has written them.
  Edges<float> Values() const;
};

// From the header, each quantity formed in extended precision and stored as a
// 32-bit float:
//   north edge's MaxValue := UpperLeftLat
//   south edge's MinValue := UpperLeftLat - NumRow x StepLat
//   west edge's MinValue  := UpperLeftLon
//   east edge's MaxValue  := NumCol x StepLon + UpperLeftLon
// the increments StepLat, StepLat, StepLon, StepLon. A value beyond the float
// range raises the checked arithmetic's error. A tile set whose box goes
// round the globe (wraps) lets the eastern edge go one turn further:
//   east edge's MaxValue  := NumCol x StepLon + UpperLeftLon + 360
// so that a window may cross the 180th meridian (west 170, east 190); its
// value is the box's eastern edge all the same.
TileEdgeSetup EdgesForTile(const DemTileHeader& header, bool wraps = false);

// The edge values that put the edges on sample boundaries: boundary b lies
// on the north-west corner of row (column) b + 1, so north b1 and south b2
// select rows b1 + 1 .. b2 and west b1 and east b2 columns b1 + 1 .. b2.
// The preview's drag and the window around a point place edges with these.
float NorthSouthEdgeAt(const DemTileHeader& header, std::int64_t boundary);
float WestEastEdgeAt(const DemTileHeader& header, std::int64_t boundary);

// What an edit holds after v has been written to it (typed and left, set by
// code or by the tool's command line): bounded as the edit bounds it, then
// formatted into its text and read back.
float WrittenEdgeValue(const EdgeSetup& edit, float v);

}  // namespace orolith
