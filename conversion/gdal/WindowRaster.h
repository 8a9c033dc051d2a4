// The window of a tile or a tile set as the source of a raster export: the
// very rows and columns the grid conversion writes, read through the set's
// reader a block of rows at a time, so only about a megabyte of samples is
// held however large the window.
#pragma once

#include <atomic>

#include "conversion/GridExport.h"
#include "conversion/gdal/RasterExport.h"

namespace orolith {

// Where the plan's window lies: its first sample's position (past the 180th
// meridian the longitudes go on growing, as in the grid), the box's steps
// and no-data code.
RasterGeometry WindowRasterGeometry(const GridExportPlan& plan);

// Opens the tiles under the plan's window as the conversions do (read-only,
// each with the shared lock), runs the export on the window and closes them
// on every way out, a failure to close added to the errors. "Can not open
// file" when a single tile's samples cannot be opened (for a tile of a set,
// why, naming its file); a sample file shorter than its header says is
// refused before the output is begun; a tile that cannot be read later ends
// the run with the reason, naming the file.
GridExportOutcome RunWindowRasterExport(const RasterExportRequest& request, const GridExportPlan& plan,
                                        ProgressBar* progress, const std::atomic<bool>& stop);

}  // namespace orolith
