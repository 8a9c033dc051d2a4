// Today's tile as the source of a raster export: the window the four edges
// give, the very rows and columns the grid conversion writes, read a row at a
// time straight from the tile's sample file.
#pragma once

#include <atomic>
#include <string>

#include "app/GridExport.h"
#include "app/gdal/RasterExport.h"

namespace orolith {

// Where the plan's window lies: its first sample's position, the tile's
// steps and no-data code.
RasterGeometry TileRasterGeometry(const GridExportPlan& plan);

// Opens the sample file as the conversions do (read-only, with the shared
// lock), runs the export on the plan's window and closes the file on every
// way out, a failure to close added to the errors. "Can not open file" when
// the samples cannot be opened; a sample file shorter than the header says is
// refused before the output is begun.
GridExportOutcome RunTileRasterExport(const RasterExportRequest& request, const GridExportPlan& plan,
                                      const std::string& tileFilePath, ProgressBar* progress,
                                      const std::atomic<bool>& stop);

}  // namespace orolith
