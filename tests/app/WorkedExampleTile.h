// The geometry of a 30-arc-second tile of 6000 rows x 4800 columns whose
// north-west sample lies at 89.99583333333334 N, 139.99583333333334 W: the
// tile most cases of the converter are checked against.
#pragma once

#include "app/TileHeader.h"

namespace orolith::test {

inline DemTileHeader WorkedExampleHeader() {
  DemTileHeader h;
  h.NumRow = 6000;
  h.NumCol = 4800;
  h.BrackCode = -9999;
  h.UpperLeftLon = -139.99583333333334;
  h.UpperLeftLat = 89.99583333333334;
  h.StepLon = 0.00833333333333;
  h.StepLat = 0.00833333333333;
  return h;
}

}  // namespace orolith::test
