// raster_export_run OUT TILE_DIR: the whole tile into a raster file through
// GDAL with the defaults, as one process, for bench/compare-raster to time
// beside gdal_translate; the format follows OUT's extension, or DRIVER in
// the environment names it. Without arguments it only starts and ends: the
// program's size at start.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/gdal/RasterSink.h"

int main(int argc, char** argv) {
  using namespace orolith;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT TILE_DIR\n", argv[0]);
    return 2;
  }
  try {
    DemTileHeader header;
    ReadTileHeader(TileHeaderPath(argv[2]), header);
    const ConversionRequest conversion{TileSet::SingleTile(header, TileSamplePath(argv[2])),
                                       EdgesForTile(header).Values(), std::nullopt, {}};
    RasterExportRequest request;
    request.OutputPath = argv[1];
    request.Driver = RasterDriverForPath(argv[1]);
    if (const char* d = std::getenv("DRIVER")) request.Driver = d;
    std::atomic<bool> stop{false};
    RasterSink sink(request);
    const ConversionOutcome outcome = RunConversion(conversion, sink, nullptr, stop);
    for (const std::string& e : outcome.Errors) std::fprintf(stderr, "%s\n", e.c_str());
    return outcome.Result == ConversionResult::Written ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
