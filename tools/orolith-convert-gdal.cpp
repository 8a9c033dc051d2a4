// orolith-convert's full build: the plain tool's conversions, and the raster
// formats written through GDAL's library, their list and the tile preview
// drawn as a PNG file. The plain orolith-convert hands command lines that ask
// for those over to this program, which starting GDAL and Qt's image encoder
// would only slow for the others.
#include "tools/ConvertFullBuild.h"

int main(int argc, char** argv) { return orolith::tools::ConvertMain(argc, argv, &orolith::tools::kFullBuild); }
