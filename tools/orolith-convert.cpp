// orolith-convert: the window's conversions of a tile window and its tile
// preview, for scripts.
// The tile is loaded, the edges set and the conversions run by the same
// library calls the main window makes, so the files are the window's files.

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/GridExport.h"
#include "app/relief/ReliefImage.h"
#include "app/TextConversion.h"
#include "app/TileEdges.h"
#include "app/TileHeader.h"
#include "app/TileSamples.h"
#include "app/gdal/RasterExport.h"
#include "app/gdal/TileRaster.h"
#include "controls/SpinValue.h"
#include "platform/Errors.h"
#include "platform/qt/PngFile.h"
#include "platform/NumberFormat.h"
#include "tools/ToolSupport.h"

namespace orolith::tools {
namespace {

constexpr char kProgram[] = "orolith-convert";
constexpr std::int32_t kMaxPreviewSize = 8192;

constexpr char kUsage[] =
    "Usage: orolith-convert [--north LAT] [--south LAT] [--west LON] [--east LON]\n"
    "                       [--text FILE [--row-step N] [--col-step N] | --grid FILE |\n"
    "                        --raster FILE [--format NAME] [--co KEY=VALUE]...]\n"
    "                       [--preview FILE.png [--size N]] [--quiet] TILE_DIR\n"
    "       orolith-convert --formats\n"
    "\n"
    "Cuts a window out of the elevation tile in TILE_DIR (NAME/NAME.hdr and\n"
    "NAME/NAME.dem) and writes it as latitude,longitude,height text (--text), as\n"
    "a Surfer 6 binary grid (--grid) or through GDAL in a raster format\n"
    "(--raster), and/or draws the tile with the window on it (--preview). An\n"
    "omitted edge is the tile's own edge; edges are read with \".\" as the\n"
    "decimal point.\n"
    "\n"
    "  --north, --south, --west, --east\n"
    "             the window's edges in degrees (default: the tile's own)\n"
    "  --text FILE\n"
    "             write latitude,longitude,height lines, no-data samples left out\n"
    "  --row-step N, --col-step N\n"
    "             pass over N rows (columns) between the ones written (default 0:\n"
    "             every sample; the window's input boxes start at 1)\n"
    "  --grid FILE\n"
    "             write a Surfer 6 binary grid, no-data samples blank\n"
    "  --raster FILE\n"
    "             write the grid's rows and columns through GDAL: 16-bit heights\n"
    "             with the tile's no-data code (floating point with the blank\n"
    "             1.70141e38 in Surfer grids), EPSG:4326, every pixel centred on\n"
    "             its sample. The format follows the extension: .tif GeoTIFF\n"
    "             (tiled, DEFLATE, predictor, all cores), .asc ESRI ASCII grid,\n"
    "             .nc netCDF\n"
    "  --format NAME\n"
    "             the GDAL raster format of --raster, e.g. COG (cloud-optimised\n"
    "             GeoTIFF) or GS7BG (Surfer 7 grid; a .grd alone is --grid's)\n"
    "  --co KEY=VALUE\n"
    "             a creation option of the format, over the default of its key;\n"
    "             any number of times\n"
    "  --formats  list the raster formats that can be written, and exit\n"
    "  --preview FILE.png\n"
    "             write the tile preview as PNG: shaded relief, no-data samples\n"
    "             grey, north up, pixel (0, 0) on the tile's north-west corner and\n"
    "             the right and bottom edges on its east and south edges; the\n"
    "             window drawn one pixel wide in magenta (#FF00FF, a colour the\n"
    "             relief never takes) along the pixel rows and columns of its\n"
    "             edges. With --text or --grid, the preview is written first\n"
    "  --size N   the preview's longer side in pixels (default 1024, at most 8192)\n"
    "  --quiet    no progress bar on a terminal\n"
    "  --help     this text\n"
    "  --version  the version\n";

struct Options : ToolFlags {
  // The edges as typed, read with "." (bounded once the tile is loaded).
  std::optional<float> north, south, west, east;
  std::optional<std::string> textFile, gridFile, rasterFile, previewFile;
  std::optional<std::string> format;  // as given; the driver's own name once read
  std::vector<std::string> creationOptions;
  bool listFormats = false;
  std::int32_t previewSize = 1024;
  bool sizeGiven = false;
  // Scripts want every sample; the window's input boxes start at 1.
  std::int32_t rowStep = 0;
  std::int32_t colStep = 0;
  bool stepGiven = false;
  std::string tileDir;
};

std::optional<float> EdgeArgument(const std::string& word, const std::string& option) {
  const std::optional<float> v = spin::ParseValue(word, '.');
  if (!v) throw UsageError(option + ": \"" + word + "\" is not a number");
  return v;
}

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

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  CommandLine line = ToolCommandLine(o);
  auto edge = [&line](const char* name, std::optional<float>& edge) {
    line.Option(name, [name, &edge](const std::string& word) { edge = EdgeArgument(word, name); });
  };
  auto file = [&line](const char* name, std::optional<std::string>& file) {
    line.Option(name, [&file](const std::string& word) { file = word; });
  };
  auto step = [&line, &o](const char* name, std::int32_t& step) {
    line.Option(name, [name, &step, &o](const std::string& word) {
      step = IntegerArgument(word, name);
      o.stepGiven = true;
    });
  };
  edge("--north", o.north);
  edge("--south", o.south);
  edge("--west", o.west);
  edge("--east", o.east);
  file("--text", o.textFile);
  file("--grid", o.gridFile);
  file("--raster", o.rasterFile);
  file("--format", o.format);
  line.Option("--co", [&o](const std::string& word) { o.creationOptions.push_back(word); });
  line.Flag("--formats", o.listFormats);
  file("--preview", o.previewFile);
  line.Option("--size", [&o](const std::string& word) {
    o.previewSize = IntegerArgument(word, "--size");
    if (o.previewSize < 1 || o.previewSize > kMaxPreviewSize)
      throw UsageError("--size: " + std::to_string(o.previewSize) + " lies outside 1.." +
                       std::to_string(kMaxPreviewSize));
    o.sizeGiven = true;
  });
  step("--row-step", o.rowStep);
  step("--col-step", o.colStep);
  const std::vector<std::string> operands = line.Read(args);
  if (o.help || o.version || o.listFormats) return o;
  if (int{o.textFile.has_value()} + int{o.gridFile.has_value()} + int{o.rasterFile.has_value()} > 1)
    throw UsageError("give one of --text, --grid and --raster");
  if (!o.textFile && !o.gridFile && !o.rasterFile && !o.previewFile)
    throw UsageError("give --text, --grid, --raster or --preview");
  if (o.sizeGiven && !o.previewFile) throw UsageError("--size goes with --preview");
  if ((o.gridFile || o.rasterFile) && o.stepGiven) throw UsageError("--row-step and --col-step go with --text");
  if (!o.rasterFile && (o.format || !o.creationOptions.empty()))
    throw UsageError("--format and --co go with --raster");
  if (o.rasterFile) o.format = RasterFormatOf(*o.rasterFile, o.format);
  if (operands.size() != 1) throw UsageError(operands.empty() ? "no tile directory" : "more than one tile directory");
  o.tileDir = operands[0];
  // The tree names directories without a closing "/"; the tile's name is the
  // last component.
  while (o.tileDir.size() > 1 && o.tileDir.back() == '/') o.tileDir.pop_back();
  return o;
}

// The edges as the window holds them after loading the tile and having the
// given ones typed into its spin edits.
EdgeValues EdgesOf(const DemTileHeader& h, const Options& o) {
  const TileEdgeSetup loaded = EdgesForTile(h);
  EdgeValues e = loaded.Values();
  if (o.north) e.seLat1 = WrittenEdgeValue(loaded.seLat1, *o.north);
  if (o.south) e.seLat2 = WrittenEdgeValue(loaded.seLat2, *o.south);
  if (o.west) e.seLon1 = WrittenEdgeValue(loaded.seLon1, *o.west);
  if (o.east) e.seLon2 = WrittenEdgeValue(loaded.seLon2, *o.east);
  return e;
}

void ReportFailure(const std::string& text) { CurrentDialogs().ErrorBox(text); }

int ConvertToText(const Options& o, const DemTileHeader& header, const EdgeValues& e, ProgressBar* progress) {
  const TextConversionRequest request{header, e, o.rowStep, o.colStep, TileSamplePath(o.tileDir), *o.textFile};
  const std::int32_t records = ConvertTileToText(request, progress, ReportFailure);
  CurrentDialogs().MessageBox(RecordsMessage(records));
  return kExitOk;
}

// The header as any reader of the written file sees it.
rcGridCape WrittenCape(const std::string& path) {
  GridFile grid;
  grid.GridName = path;
  grid.OpenGSGrid();
  try {
    grid.GetGridCape();
  } catch (const InvalidOpError&) {
    // A grid one node wide or high has no spacing to derive (0 / 0); the
    // stored fields have been read before that.
  }
  const rcGridCape cape = grid.Cape;
  grid.CloseGSGrid();
  return cape;
}

int ConvertToGrid(const Options& o, const DemTileHeader& header, const EdgeValues& e, ProgressBar* progress) {
  const GridExportPlan plan = PlanGridExport(header, e);
  GridFile grid;
  grid.GridName = *o.gridFile;
  grid.SetProgressBar(progress);
  TileSampleStore samples;
  // An interrupt ends the whole run (ToolMain), so nothing here asks the
  // conversion to stop.
  const std::atomic<bool> neverStopped{false};
  const GridExportOutcome outcome = RunGridExport(grid, plan, TileSamplePath(o.tileDir), samples, neverStopped);
  for (const std::string& error : outcome.Errors) ReportFailure(error);
  if (outcome.Result != GridExportResult::Written) return kExitError;

  const rcGridCape cape = WrittenCape(*o.gridFile);
  std::string summary = FormatInteger(cape.NumCol) + " columns x " + FormatInteger(cape.NumRow) + " rows, ";
  summary += cape.MinZ <= cape.MaxZ ? "heights " + FormatGeneral(cape.MinZ) + " to " + FormatGeneral(cape.MaxZ)
                                    : std::string("no heights");
  CurrentDialogs().MessageBox(summary);
  return kExitOk;
}

int ConvertToRaster(const Options& o, const DemTileHeader& header, const EdgeValues& e, ProgressBar* progress) {
  const GridExportPlan plan = PlanGridExport(header, e);
  const RasterExportRequest request{*o.rasterFile, *o.format, o.creationOptions};
  // An interrupt ends the whole run (ToolMain) and takes the staged files
  // with it, so nothing here asks the export to stop.
  const std::atomic<bool> neverStopped{false};
  const GridExportOutcome outcome =
      RunTileRasterExport(request, plan, TileSamplePath(o.tileDir), progress, neverStopped);
  for (const std::string& error : outcome.Errors) ReportFailure(error);
  if (outcome.Result != GridExportResult::Written) return kExitError;
  CurrentDialogs().MessageBox(FormatInteger(plan.Cape.NumCol) + " columns x " + FormatInteger(plan.Cape.NumRow) +
                              " rows, " + *o.format);
  return kExitOk;
}

// Name and description, one format a line.
int ListFormats() {
  for (const RasterDriverInfo& d : WritableRasterDrivers()) CurrentDialogs().MessageBox(d.Name + " " + d.Title);
  return kExitOk;
}

// The window's preview of the tile, whole, with the selection on it.
void WritePreview(const Options& o, const DemTileHeader& header, const EdgeValues& edges) {
  const std::shared_ptr<const ReliefPyramid> relief = LoadReliefPyramid(header, TileSamplePath(o.tileDir));
  const ReliefView view = WholeTileView(header, o.previewSize);
  RgbImage image;
  RenderRelief(*relief, view, kNoDataGrey, image);
  DrawSelectionOutline(image, view, EdgeOffsetsOf(header, edges));
  SaveRgbPng(image.Pixels.data(), image.Width, image.Height, *o.previewFile);
  CurrentDialogs().MessageBox("preview " + FormatInteger(image.Width) + " x " + FormatInteger(image.Height) +
                              " pixels");
}

int Run(const Options& o) {
  if (o.listFormats) return ListFormats();
  DemTileHeader header;
  ReadTileHeader(TileHeaderPath(o.tileDir), header);
  const EdgeValues edges = EdgesOf(header, o);
  if (o.previewFile) WritePreview(o, header, edges);
  std::optional<TerminalProgressBar> bar;
  if (ProgressWanted(o.quiet)) bar.emplace();
  ProgressBar* progress = bar ? &*bar : nullptr;
  if (o.textFile) return ConvertToText(o, header, edges, progress);
  if (o.gridFile) return ConvertToGrid(o, header, edges, progress);
  if (o.rasterFile) return ConvertToRaster(o, header, edges, progress);
  return kExitOk;
}

}  // namespace
}  // namespace orolith::tools

int main(int argc, char** argv) {
  using namespace orolith::tools;
  return ToolMain(kProgram, kUsage, argc, argv, ParseArguments, Run);
}
