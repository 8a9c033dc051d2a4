// A window given as a point and a size ("20 km around this village"), turned
// into the four edges of the tile window. The window's dialog and
// orolith-convert --around both go through these two steps, so they choose
// the same samples, and the same ones the preview's drag would.
#pragma once

#include <cstdint>
#include <string>

#include "app/Coordinates.h"
#include "sources/TileHeader.h"
#include "sources/TileSet.h"

namespace orolith {

// A spherical earth of this radius: the mean radius of the international
// ellipsoid, good to a few tenths of a percent for windows of some tens of
// kilometres.
inline constexpr double kEarthRadiusKm = 6371.0088;

struct LatLonBox {
  double North = 0, South = 0, West = 0, East = 0;  // degrees
};

// The box of size centred on (latitude, longitude): half the height north
// and south, half the width east and west. In kilometres a degree of
// latitude is kEarthRadiusKm x pi / 180 km, and kilometres east and west run
// along the centre's parallel, a degree of longitude being that times the
// cosine of the centre's latitude; at a pole the box spans every longitude.
LatLonBox BoxAround(double latitude, double longitude, const WindowSize& size);

// The tile window that holds box: the samples whose cells reach into the
// box, held to the tile. A sample's cell is centred on its position, half a
// step either way, so a sample within half a step of the box is taken; an
// edge on the border between two cells takes only the cell inside the box
// (a box no thicker than a hair on a border, the cell south or east of it). The edges are placed on sample positions as the preview's drag places
// them, so that the grids and the rasters take exactly these samples (all
// but the last row and column the edges select) and the text one row and
// one column more where the tile has them.
struct TileWindow {
  // Sample boundaries: rows NorthBoundary + 1 .. SouthBoundary and columns
  // WestBoundary + 1 .. EastBoundary are taken.
  std::int64_t NorthBoundary = 0, SouthBoundary = 0, WestBoundary = 0, EastBoundary = 0;
  // The edge values, as the edge edits take them (NorthSouthEdgeAt, WestEastEdgeAt).
  float North = 0, South = 0, West = 0, East = 0;
  // Empty when the box lies within the tile; else which of the tile's edges
  // cut it, as the user is told.
  std::string CutMessage;
};

// What the window is cut from: a tile, or a set's box, whose columns go
// round the globe when it spans 360 degrees.
struct WindowFrame {
  const char* Noun = "tile";  // what the user is told it is (TileSet::Noun)
  std::int64_t TurnCols = 0;  // columns of one turn when it wraps; else 0
};
WindowFrame FrameOf(const TileSet& set);

// Throws Error when the box holds no sample of the tile, or when the tile's
// spacing cannot place one (not a positive number). On a frame that wraps the
// box is moved whole turns until its west edge lies within the first turn, so
// that a box across the 180th meridian gives a window whose east edge lies
// past the box's (west 170, east 190), as the edits take it; no turn cuts it
// west or east, and a box wider than a turn takes one turn.
TileWindow TileWindowOf(const DemTileHeader& header, const LatLonBox& box, const WindowFrame& frame = {});

}  // namespace orolith
