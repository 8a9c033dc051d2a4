#include "tools/ConvertFullBuild.h"

#include <strings.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/relief/ReliefImage.h"
#include "app/relief/TileSetRelief.h"
#include "conversion/Outline.h"
#include "conversion/gdal/OutlineFile.h"
#include "conversion/gdal/OutputStages.h"
#include "conversion/gdal/ProductOutput.h"
#include "conversion/gdal/RasterSink.h"
#include "conversion/gdal/TargetGridStage.h"
#include "platform/NumberFormat.h"
#include "platform/gdal/RgbPng.h"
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

// The target grid --t-srs, --spacing and --resampling ask for.
std::optional<TargetGrid> TargetOf(const ConvertOptions& o) {
  if (!o.targetCrs && !o.spacing) return std::nullopt;
  return TargetGrid{o.targetCrs.value_or(""), o.spacing, o.resampling};
}

int ConvertToRaster(const ConvertRun& run) {
  const ConvertOptions& o = run.Options;
  const ConversionRequest request = run.Request(std::nullopt);
  RasterSink sink({*o.rasterFile, *o.format, o.creationOptions});
  if (!RunInto(request, sink, run.Progress)) return kExitError;
  const GridGeometry& grid = sink.Written();
  CurrentDialogs().MessageBox(FormatInteger(grid.ColCount()) + " columns x " + FormatInteger(grid.RowCount()) +
                              " rows, " + *o.format + (grid.CrsName.empty() ? "" : ", " + grid.CrsName));
  return kExitOk;
}

int ConvertToProduct(const ConvertRun& run) {
  const ProductArguments& product = run.Options.product;
  ProductConversion conversion =
      MakeProductConversion({*product.kind, product.parameters, product.file, {}, product.creationOptions});
  // The product is made from the grid the run's stages leave: the outline's
  // mask, the heights' change and the target grid come first.
  ConversionRequest request = run.Request(std::nullopt);
  for (StageMaker& stage : conversion.Stages) request.Stages.push_back(std::move(stage));
  if (!RunInto(request, *conversion.Output, run.Progress)) return kExitError;
  CurrentDialogs().MessageBox(std::string(ProductOf(*product.kind).Title) + " written to " + product.file);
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

// The outline's window and mask, then the heights' change of reference and
// the target grid.
void Shape(ConvertRun& run) {
  const ConvertOptions& o = run.Options;
  const TileSet& source = *run.Source;
  if (o.outlineFile) {
    std::vector<std::string> notes;
    const std::shared_ptr<const Outline> outline =
        ReadOutline(*o.outlineFile, o.outlineLayer.value_or(""), source, notes);
    for (const std::string& note : notes) CurrentDialogs().WarningBox(note);
    run.Degrees = WindowOfOutline(*outline, source).Degrees;
    run.Stages.push_back(
        MaskToOutline(outline, o.allTouched ? OutlineRule::CellTouched : OutlineRule::CentreInside));
  }
  for (StageMaker& stage : OutputStages({o.heightsFrom, o.heightsTo, TargetOf(o)}, source))
    run.Stages.push_back(std::move(stage));
}

}  // namespace

const FullBuild kFullBuild{RasterFormatOf, Shape, ListFormats, WritePreview, ConvertToRaster, ConvertToProduct};

}  // namespace orolith::tools
