// orolith-convert's full build: the plain tool's conversions, raster tiles
// read and the raster formats written through GDAL's library, their list and
// the tile preview drawn as a PNG file. The plain orolith-convert hands command lines that ask
// for those over to this program, which starting GDAL and Qt's image encoder
// would only slow for the others.
#include <malloc.h>
#include <strings.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "conversion/Conversion.h"
#include "conversion/gdal/RasterSink.h"
#include "sources/TileSetReader.h"
#include "app/relief/ReliefImage.h"
#include "app/relief/TileSetRelief.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "platform/qt/PngFile.h"
#include "sources/gdal/GdalRasters.h"
#include "tools/ConvertTool.h"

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

int ConvertToRaster(const ConvertOptions& o, const std::shared_ptr<const TileSet>& source, const Edges<float>& e,
                    ProgressBar* progress) {
  const ConversionRequest request{source, e, std::nullopt, {}};
  RasterSink sink({*o.rasterFile, *o.format, o.creationOptions});
  // An interrupt ends the whole run (ToolMain) and takes the staged files
  // with it, so nothing here asks the export to stop.
  const std::atomic<bool> neverStopped{false};
  const ConversionOutcome outcome = RunConversion(request, sink, progress, neverStopped);
  for (const std::string& error : outcome.Errors) ReportFailure(error);
  if (outcome.Result != ConversionResult::Written) return kExitError;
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
void WritePreview(const ConvertOptions& o, const std::shared_ptr<const TileSet>& source, const Edges<float>& edges) {
  RgbImage image;
  if (source->IsSingleTile()) {
    const DemTileHeader& header = source->Box();
    const SetTile& tile = source->Tiles().front();
    image = DrawWholeRelief(*TileSetRelief::OfTile(LoadReliefPyramid(header, tile.SamplePath)), o.previewSize,
                            edges, nullptr);
  } else {
    const std::shared_ptr<const TileSetRelief> relief = TileSetRelief::Build(source, TileSetRelief::Options{});
    TileSetReader reader(source);
    image = DrawWholeRelief(*relief, o.previewSize, edges, &reader);
  }
  SaveRgbPng(image.Pixels.data(), image.Width, image.Height, *o.previewFile);
  CurrentDialogs().MessageBox("preview " + FormatInteger(image.Width) + " x " + FormatInteger(image.Height) +
                              " pixels");
}

constexpr ConvertExtras kExtras{ListFormats, WritePreview, ConvertToRaster};

}  // namespace
}  // namespace orolith::tools

int main(int argc, char** argv) {
  using namespace orolith::tools;
  // Blocks of a megabyte or more (GDAL's decoded tiles, the bands of a
  // window) go back to the system when freed, rather than staying with the
  // threads that decoded them.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  orolith::UseGdalRasters();
  ConvertOptions options;
  return ToolMain(
      kConvertProgram, kConvertUsage, argc, argv,
      [&](const std::vector<std::string>& args) -> ToolFlags {
        return options = ParseConvertArguments(args, RasterFormatOf);
      },
      [&] { return RunConvert(options, &kExtras); });
}
