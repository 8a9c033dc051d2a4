// The texts of the grid header dialog (TCaptionDlg), apart from the widget so
// that front ends without a window print the very same lines.
#pragma once

#include <array>
#include <string>

#include "grid/GSGridTypes.h"

namespace orolith {

// The five lines the dialog shows for a header, top to bottom: node counts,
// X, Y and Z ranges, node spacing.
std::array<std::string, 5> GridCaptionLines(const rcGridCape& GridCaption);

// A header number of the dialog: fixed point with three decimals and "."
// whatever the locale, right-aligned in width characters (wider when it needs
// more). From 2^119 (about 6.6e35) in magnitude, and for NaN and infinities,
// the form is scientific with three decimals, such as 1.701E+38.
std::string CapeNumberText(double v, int width);

}  // namespace orolith
