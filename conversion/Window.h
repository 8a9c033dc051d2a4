// The window a conversion cuts: its four edges in degrees, as the user set
// them, and the box rows and columns they select. The main window, the
// command-line tools, the preview and every conversion pass this one
// record; each conversion then takes the rows and columns of it that its
// own rule says (the text every selected row and column, the grids all but
// the last of each).
#pragma once

#include <memory>

#include "conversion/SelectionWindow.h"
#include "sources/TileSet.h"

namespace orolith {

struct Window {
  Edges<float> Degrees;       // as the edge edits hold them
  SelectionWindow Selection;  // ComputeSelectionWindow of them on the source's box
};

// The window of source that the edges give, counted as far as the source
// allows (its SelectionLimits); the selection arithmetic's errors pass.
Window WindowOf(const TileSet& source, const Edges<float>& edges);

}  // namespace orolith
