// What orolith-convert's full build adds to the plain one: the raster
// formats and the products written through GDAL's library, the formats'
// list, the tile preview drawn as a PNG file through GDAL's PNG format, and
// the outline and the heights' change of reference, read through GDAL and
// PROJ.
#pragma once

#include "tools/ConvertFront.h"

namespace orolith::tools {

extern const FullBuild kFullBuild;

}  // namespace orolith::tools
