// The window's heights written through GDAL, in any raster format GDAL can
// create, with nothing of a format's layout written here. Where rows come
// from is the caller's: a row source fills one window row at a time, so a
// window never sits whole in memory.
//
// Every file carries its georeference: WGS 84 geographic coordinates
// (EPSG:4326, longitude first) where the format holds a coordinate system,
// and the pixel size and corner that put every pixel's centre on its
// sample's position (the north-west corner half a step north and west of the
// first sample). The heights go out as 16-bit integers with the window's
// no-data code, except where the format holds none (the Surfer grids: 32-bit
// floats with the Surfer blank 1.70141e38 for no data).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion/GridExport.h"
#include "platform/ProgressBar.h"

namespace orolith {

// Rows x Cols samples, the first (north-west) one at (FirstLat, FirstLon),
// each row StepLat south of the one before, each column StepLon east.
struct RasterGeometry {
  std::int32_t Rows = 0;
  std::int32_t Cols = 0;
  double FirstLat = 0;
  double FirstLon = 0;
  double StepLat = 0;
  double StepLon = 0;
  std::int16_t NoData = 0;
};

// Fills samples (Cols of them, host byte order, west to east) with window row
// row (0 is the northernmost). A row may be asked for more than once (a
// format that makes overviews reads the window twice) and in any order. An
// Error raised here ends the export with its message.
using RasterRowSource = std::function<void(std::int32_t row, std::int16_t* samples)>;

// A format the window offers: GDAL's name for it, the save dialog's
// description and the file's extension (with its dot).
struct RasterFormat {
  const char* Driver;
  const char* Title;
  const char* Extension;
};
// GeoTIFF, cloud-optimised GeoTIFF, ESRI ASCII grid, Surfer 7 binary grid,
// netCDF, in that order.
const std::vector<RasterFormat>& OfferedRasterFormats();

// The format a file name's extension stands for: ".tif" or ".tiff" GeoTIFF,
// ".asc" the ESRI ASCII grid, ".nc" netCDF (any case); "" for any other (a
// ".grd" is the Surfer 6 grid, which is not written through GDAL).
std::string RasterDriverForPath(const std::string& path);

struct RasterDriverInfo {
  std::string Name;   // what --format and RasterExportRequest::Driver take
  std::string Title;  // GDAL's long name
};
// Every GDAL raster format that can write files, by name.
std::vector<RasterDriverInfo> WritableRasterDrivers();

struct RasterExportRequest {
  std::string OutputPath;
  std::string Driver = "GTiff";
  // KEY=VALUE, each replacing the default of its key or added to them.
  std::vector<std::string> CreationOptions;
};

// What the format is given: its defaults (GeoTIFF tiled 256 x 256, DEFLATE
// with the horizontal predictor on all cores; the cloud-optimised GeoTIFF
// DEFLATE with the predictor on all cores, overviews as GDAL makes them;
// none for the others), then the request's options over them. An option
// without "=" raises an Error naming it.
std::vector<std::string> RasterCreationOptions(const RasterExportRequest& request);

// Writes the window into request.OutputPath through GDAL's format
// request.Driver, asking rows for each row in turn. The output and any files
// the format writes beside it (the ESRI grid's .prj, GDAL's .aux.xml) replace
// earlier ones only when all are complete (StagedOutput); on every other way
// out earlier files stay exactly as they were and nothing is left behind.
//
// Failures end the run Failed with one message in Errors: the row source's
// own; "Can not create <file>: <why>" when the output cannot be begun or put
// in place; "Can not write <file>: <why>" for a format GDAL does not have or
// cannot write, a creation option it refuses, a window without samples, and
// everything GDAL reports while writing. stop is looked at as the rows go
// by: when set, the run ends Stopped and leaves nothing. progress, when set,
// shows the rows done (the count of rows, scaled, for formats that read the
// window more than once) and is hidden at the end.
GridExportOutcome RunRasterExport(const RasterExportRequest& request, const RasterGeometry& geometry,
                                  const RasterRowSource& rows, ProgressBar* progress, const std::atomic<bool>& stop);

}  // namespace orolith
