// The main window's texts about the loaded tile and the selection, each built
// in one place whichever handler shows it. Numbers are written in the
// program's number format with the current decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "sources/TileHeader.h"
#include "sources/TileSet.h"

namespace orolith {

// The tile's summary: seven lines of a name padded to 22 characters and a
// value, each line ended by a lone carriage return (the last one too).
std::string TileSummaryText(const DemTileHeader& header);
// A set's: the same of its box, its no-data value in the third line where
// its heights are floating-point, and a line for each of its notes.
std::string TileSummaryText(const TileSet& set);

// "Selected: Rows <rows> and Cols <cols>".
std::string SelectionText(std::int32_t rows, std::int32_t cols);

// The error box that refuses a row step of 0 for the text conversion.
inline constexpr char kRowStepMustNotBeZero[] = "The row step must not be 0";

// "<points> pt".
std::string PointCountText(std::int64_t points);

// A height as the window and the tools show it: plain digits for a whole
// number, else the shortest decimal that reads back as the same 32-bit float
// (312.47, not 312.470001), with the given decimal separator.
std::string HeightText(double z, char separator);
std::string HeightText(double z);  // with DecimalSeparator()

}  // namespace orolith
