// The part of a tile the user selected with its four edges, and the
// arithmetic the window runs when an edge or a step box changes. All of it is
// done in extended precision with checked operations, so a zero step or a
// value out of range ends the caller's operation with an error instead of
// producing a wrapped or meaningless index.
#pragma once

#include <cstdint>

#include "sources/TileHeader.h"
#include "sources/TileSet.h"

namespace orolith {

// The four edges of a window, north and south in latitude, west and east
// in longitude: as the edge edits hold them (Edges<float>), as samples or
// sample boundaries (Edges<std::int64_t>), or some of them
// (Edges<std::optional<float>>).
template <typename T>
struct Edges {
  T North{};
  T South{};
  T West{};
  T East{};
};


// 1-based sample indices of the window's edges (of a tile set's box: its
// rows and columns). They are not compared with the tile: a last index can
// be NumRow + 1 or NumCol + 1 when an edge value rounds past the tile in 32
// bits, an edge beyond the far side gives larger indices, and FirstRow >
// LastRow or FirstCol > LastCol (inverted) can occur. The conversions clamp
// their loops to the tile. They are 1 .. SelectionLimits::MaxIndex.
struct SelectionWindow {
  std::int64_t FirstRow = 0;
  std::int64_t LastRow = 0;
  std::int64_t FirstCol = 0;
  std::int64_t LastCol = 0;
};

// From the four edges (north, south, west, east, as the edge edits hold
// them), each index abs(Trunc(difference / step)) + 1:
//   FirstRow from UpperLeftLat - north, LastRow from UpperLeftLat - south,
//   FirstCol from UpperLeftLon - west,  LastCol from east - UpperLeftLon.
// A quotient within 0.01 of a whole number counts as that number before it
// is truncated (here and in ComputeSelectionSize): an edge on a sample's
// position selects that sample's row or column, so the tile as loaded gives
// LastRow NumRow + 1 and LastCol NumCol + 1, and the grid holds every sample.
// Throws ZeroDivideError (zero step), InvalidOpError (zero step and zero
// difference, or a quotient beyond the signed 64-bit range) and
// RangeCheckError (an index above limits.MaxIndex: 65535 for a tile).
SelectionWindow ComputeSelectionWindow(const DemTileHeader& header, float north, float south, float west,
                                       float east, const SelectionLimits& limits = kTileSelectionLimits);
inline SelectionWindow ComputeSelectionWindow(const DemTileHeader& header, const Edges<float>& e,
                                              const SelectionLimits& limits = kTileSelectionLimits) {
  return ComputeSelectionWindow(header, e.North, e.South, e.West, e.East, limits);
}

// What the window shows while the edges move: the steps between the edges,
// without absolute value or +1 (an inverted window gives negative counts).
struct SelectionSize {
  std::int32_t Rows = 0;    // Trunc((north - south) / StepLat), near-whole rule as above
  std::int32_t Cols = 0;    // Trunc((east - west) / StepLon)
  std::int64_t Points = 0;  // Rows x Cols
};

// Throws as ComputeSelectionWindow for the divisions, RangeCheckError for a
// count outside the signed 32-bit range and IntegerOverflowError for a
// product beyond limits.MaxPoints (PointCount). The window shows them as the
// selection's size, "Selected: Rows " + Rows + " and Cols " + Cols, and the
// point count, Points + " pt".
SelectionSize ComputeSelectionSize(const DemTileHeader& header, float north, float south, float west,
                                   float east, const SelectionLimits& limits = kTileSelectionLimits);
inline SelectionSize ComputeSelectionSize(const DemTileHeader& header, const Edges<float>& e,
                                          const SelectionLimits& limits = kTileSelectionLimits) {
  return ComputeSelectionSize(header, e.North, e.South, e.West, e.East, limits);
}

// rows x cols, IntegerOverflowError beyond -MaxPoints - 1 .. MaxPoints (for a
// tile, the signed 32-bit range).
std::int64_t PointCount(std::int64_t rows, std::int64_t cols, const SelectionLimits& limits);

// A quotient of an edge's distance and the step, counted as the whole number
// it lies within 0.01 of (the rule above); other values pass unchanged.
long double NearWhole(long double quotient);

// A spin increment scaled by the x10 / x100 boxes: step x factor in extended
// precision, rounded to a 32-bit float. FloatOverflowError when it does not
// fit. Use StepLat for the latitude edits and StepLon for the longitude ones.
float ScaledIncrement(double step, int factor);

}  // namespace orolith
