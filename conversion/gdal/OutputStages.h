// What a conversion makes of the window's heights once they are cut (and
// masked to an outline): moved to another height reference, then put on a
// target grid. The tool's options and the window's choice both come to
// this, so both run the same stages in the same order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/TargetGrid.h"
#include "sources/TileSet.h"

namespace orolith {

struct OutputChange {
  // Words as HeightReferenceNamed reads them ("egm96", "egm2008",
  // "ellipsoid" or a geoid grid's path). From unset: the source's own
  // reference; to unset: the same as from.
  std::optional<std::string> HeightsFrom, HeightsTo;
  // Unset: the source's own lattice.
  std::optional<TargetGrid> Target;
};

// The stages in the order they run after the outline's mask: the heights'
// change where the two references differ (on the source's lattice, where
// the geoid is taken at every sample), then the target grid's. Raises
// HeightChange's Error when a geoid cannot be had, before anything runs.
std::vector<StageMaker> OutputStages(const OutputChange& change, const TileSet& source);

}  // namespace orolith
