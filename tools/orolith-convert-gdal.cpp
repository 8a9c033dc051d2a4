// orolith-convert's full build: the plain tool's conversions, raster tiles
// read, and the raster formats and products written through GDAL's library,
// the formats' list and the tile preview drawn as a PNG file. The plain
// orolith-convert hands command lines that ask for those over to this
// program, which starting GDAL would only slow for the others.
#include <malloc.h>

#include "sources/gdal/GdalRasters.h"
#include "tools/ConvertFullBuild.h"

int main(int argc, char** argv) {
  // Blocks of a megabyte or more (GDAL's decoded tiles, the bands of a
  // window) go back to the system when freed, rather than staying with the
  // threads that decoded them.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  orolith::UseGdalRasters();
  return orolith::tools::ConvertMain(argc, argv, &orolith::tools::kFullBuild);
}
