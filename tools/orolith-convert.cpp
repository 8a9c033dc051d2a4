// orolith-convert: the window's conversions of a window of a tile or a tile
// set and its tile preview, for scripts.
//
// A grid or text conversion is over in a few tenths of a second, of which
// loading GDAL's library (its start-up alone some 50 ms) would be most: this
// build does not link it, and hands a command line that asks for a raster
// format, their list or the preview, or names a source with raster tiles,
// over to the full build, orolith-convert-gdal (ConvertFront.h).
#include "tools/ConvertFront.h"

int main(int argc, char** argv) { return orolith::tools::ConvertMain(argc, argv, nullptr); }
