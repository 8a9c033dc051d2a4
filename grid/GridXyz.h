// Number texts of the grid's XYZ export (GridFile::WriteXyzFile) and of its
// header dialog. Widget-free, so every front end writes the same digits.
#pragma once

#include <string>

namespace orolith {

// The "0.000" pattern: fixed point with exactly three decimals, the exact
// binary value rounded to the nearest thousandth (halves away from zero), at
// least one digit before separator, no grouping, "-" only when the rounded
// value is not zero. Any finite magnitude; NaN and infinities as
// FormatGeneral writes them.
std::string FormatFixed3(double v, char separator);

// A number of an XYZ line: FormatFixed3 below 1e18 in magnitude, from there
// on the general format with at most 15 significant digits (1E30).
std::string FormatXyzNumber(double v, char separator);

}  // namespace orolith
