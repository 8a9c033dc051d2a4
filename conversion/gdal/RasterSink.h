// A conversion's grid written through GDAL, in any raster format GDAL can
// create, with nothing of a format's layout written here: GDAL copies the
// grid from a dataset that reads it a block of rows at a time
// (GridDataset), so the grid never sits whole in memory.
//
// Every file carries its georeference: the grid's coordinate system where
// the format holds one (WGS 84 geographic coordinates, EPSG:4326 with
// longitude first, for the source's own lattice), and the pixel size and
// corner that put every pixel's centre on its node (the north-west corner
// half a spacing north and west of the first node). 16-bit heights go out as
// 16-bit integers with the source's no-data code, floating-point ones as
// 32-bit floats with the source's no-data value, except where the format
// holds no code (the Surfer grids: 32-bit floats with the Surfer blank
// 1.70141e38 for no data).
#pragma once

#include <string>
#include <vector>

#include "conversion/Sink.h"

namespace orolith {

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
  // The grid's values are whole numbers 0..255 (a shaded relief's grey
  // levels): written as bytes where the format takes them.
  bool Bytes = false;
};

// What the format is given: its defaults (GeoTIFF tiled 256 x 256, DEFLATE
// with the horizontal predictor on all cores; the cloud-optimised GeoTIFF
// DEFLATE with the predictor on all cores, overviews as GDAL makes them;
// none for the others), then the request's options over them. An option
// without "=" raises an Error naming it.
std::vector<std::string> RasterCreationOptions(const RasterExportRequest& request);

// Writes the grid into request.OutputPath through GDAL's format
// request.Driver. The output and any files the format writes beside it (the
// ESRI grid's .prj, GDAL's .aux.xml) replace earlier ones only when all are
// complete (StagedOutput); on every other way out earlier files stay exactly
// as they were and nothing is left behind.
//
// Failures raise an Error with one message: the grid reader's own; "Can not
// create <file>: <why>" when the output cannot be begun or put in place;
// "Can not write <file>: <why>" for a format GDAL does not have or cannot
// write, a creation option it refuses, a grid without nodes, and everything
// GDAL reports while writing. A stop ends the copy (ConversionStopped) and
// leaves nothing. The progress shows the share GDAL has copied (formats that
// read the grid more than once count each pass).
class RasterSink : public Sink {
 public:
  explicit RasterSink(RasterExportRequest request) : request_(std::move(request)) {}
  void Write(GridReader& grid, ConversionProgress& progress) override;
  // The grid the last Write was given: what a caller reports once the file
  // is written, without planning the stages again.
  const GridGeometry& Written() const { return written_; }

 private:
  RasterExportRequest request_;
  GridGeometry written_;
};

}  // namespace orolith
