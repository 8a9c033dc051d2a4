// The geometry of a 30-arc-second tile of 6000 rows x 4800 columns whose
// north-west sample lies at 89.99583333333334 N, 139.99583333333334 W: the
// tile most cases of the converter are checked against.
#pragma once

#include "app/TileHeader.h"
#include "tests/support/TileGenerator.h"

namespace orolith::test {

// The tile the benchmarks generate has the same header.
inline DemTileHeader WorkedExampleHeader() { return bench::FullSizeTileHeader(); }

}  // namespace orolith::test
