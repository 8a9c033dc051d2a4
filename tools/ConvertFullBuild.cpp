#include "tools/ConvertFullBuild.h"

#include <strings.h>

#include <memory>
#include <optional>
#include <string>

#include "app/relief/ReliefImage.h"
#include "app/relief/TileSetRelief.h"
#include "conversion/gdal/RasterSink.h"
#include "platform/NumberFormat.h"
#include "platform/qt/PngFile.h"
#include "sources/TileSetReader.h"

namespace orolith::tools {
namespace {

// GDAL's name of the format --raster writes: the one --format names (in any
// case), else the one the file's extension stands for.
std::string RasterFormatOf(const std::string& file, const std::optional<std::string>& format) {
  if (format) {
    for (const RasterDriverInfo& d : WritableRasterDrivers())
      if (strcasecmp(d.Name.c_str(), format->c_str()) == 0) return d.Name;
    throw UsageError("--format: GDAL writes no raster format \"" + *format + "\" (--formats lists them)");
  }
  const std::string driver = RasterDriverForPath(file);
  if (!driver.empty()) return driver;
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && strcasecmp(file.c_str() + dot, ".grd") == 0)
    throw UsageError("--raster: a .grd file is the Surfer 6 grid of --grid; --format GS7BG writes a Surfer 7 grid");
  throw UsageError("--raster: the extension of \"" + file + "\" names no format; give --format");
}

int ConvertToRaster(const ConvertRun& run) {
  const ConvertOptions& o = run.Options;
  const ConversionRequest request = run.Request(std::nullopt);
  RasterSink sink({*o.rasterFile, *o.format, o.creationOptions});
  if (!RunInto(request, sink, run.Progress)) return kExitError;
  const GridGeometry grid = PlanConversion(request).Grid;
  CurrentDialogs().MessageBox(FormatInteger(grid.ColCount()) + " columns x " + FormatInteger(grid.RowCount()) +
                              " rows, " + *o.format);
  return kExitOk;
}

// Name and description, one format a line.
int ListFormats() {
  for (const RasterDriverInfo& d : WritableRasterDrivers()) CurrentDialogs().MessageBox(d.Name + " " + d.Title);
  return kExitOk;
}

// The window's preview of the tile or set, whole, with the selection on it.
void WritePreview(const ConvertRun& run) {
  const ConvertOptions& o = run.Options;
  const std::shared_ptr<const TileSetRelief> relief = TileSetRelief::Load(run.Source, TileSetRelief::Options{});
  TileSetReader reader(run.Source);
  const RgbImage image = DrawWholeRelief(*relief, o.previewSize, run.Degrees, &reader);
  SaveRgbPng(image.Pixels.data(), image.Width, image.Height, *o.previewFile);
  CurrentDialogs().MessageBox("preview " + FormatInteger(image.Width) + " x " + FormatInteger(image.Height) +
                              " pixels");
}

}  // namespace

const FullBuild kFullBuild{RasterFormatOf, ListFormats, WritePreview, ConvertToRaster};

}  // namespace orolith::tools
