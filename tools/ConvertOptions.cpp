/*
 * Reads orolith-convert's command line into one ConvertOptions in two passes. First, each option
 * gets a reader on a CommandLine, and the reader parses its own word as it comes: edges, the
 * point, sizes, steps and the spacing. Then, once every word is read, the checks that depend on
 * the whole line run in a fixed order, and the first that fails throws UsageError with its
 * message. The format resolver runs after all the checks, so a line one build refuses is refused
 * by the other too. NeedsFullBuild then decides from the finished record whether the line needs
 * the full build.
 */
#include "tools/ConvertOptions.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/SpinValue.h"
#include "conversion/TargetGrid.h"
#include "sources/RasterTiles.h"

namespace orolith::tools {

constexpr char kConvertProgram[] = "orolith-convert";
constexpr char kConvertUsage[] =
    "Usage: orolith-convert [--north LAT] [--south LAT] [--west LON] [--east LON]\n"
    "                       [--around LAT,LON (--size W[xH][km|deg] | --radius KM)]\n"
    "                       [--text FILE [--row-step N] [--col-step N] | --grid FILE |\n"
    "                        --raster FILE [--format NAME] [--co KEY=VALUE]... |\n"
    "                        --product KIND OUT [product options]]\n"
    "                       [--outline FILE [--layer NAME] [--all-touched]]\n"
    "                       [--heights-from REF] [--heights-to REF]\n"
    "                       [--t-srs utm|EPSG:CODE|PROJ|WKT] [--spacing S]\n"
    "                       [--resampling METHOD] [--sea-level] [--header]\n"
    "                       [--preview FILE.png [--preview-size N]] [--quiet]\n"
    "                       TILE_DIR|SET_DIR|FILE\n"
    "       orolith-convert --formats\n"
    "\n"
    "Cuts a window out of the elevation tile in TILE_DIR (NAME/NAME.hdr and\n"
    "NAME/NAME.dem), out of the tile set in SET_DIR (tile directories,\n"
    "NAME.hdr + NAME.dem pairs, SRTM .hgt files and rasters such as\n"
    "Copernicus, ALOS or zipped SRTM tiles, read as one tile), or out of one\n"
    "FILE (a raster GDAL reads, north-up on WGS 84 latitude and longitude, or\n"
    "an SRTM .hgt file), and\n"
    "writes it as latitude,longitude,height text (--text), as a Surfer 6 binary\n"
    "grid (--grid) or through GDAL in a raster format (--raster), and/or draws\n"
    "the tile or set with the window on it (--preview). An omitted edge is the\n"
    "tile's own edge; numbers are read with \".\" as the decimal point. On a set\n"
    "around the globe the east edge may lie past 180 (--west 170 --east 190).\n"
    "\n"
    "  --north, --south, --west, --east\n"
    "             the window's edges (default: the tile's own), taken as if typed\n"
    "             into the window's edge boxes: decimal degrees (50.1, -6.25) or\n"
    "             degrees, minutes and seconds with a hemisphere letter\n"
    "             (49°36'30\"N, \"N 49 36.5\", \"W 70 12\"; a minus sign is S or W)\n"
    "  --around LAT,LON\n"
    "             the window around this point instead of the four edges: the\n"
    "             samples whose cells a box of the given size around it touches,\n"
    "             held to the tile (a message says where the tile cut it)\n"
    "  --size W[xH][km|deg]\n"
    "             with --around, the box's width and height (H = W when left\n"
    "             out) in kilometres (the default) or degrees; kilometres are\n"
    "             taken on a sphere of radius 6371.0088 km, east and west along\n"
    "             the point's parallel. With --preview and without --around, the\n"
    "             same as --preview-size\n"
    "  --radius KM\n"
    "             with --around, the square that holds the circle of this radius\n"
    "  --text FILE\n"
    "             write latitude,longitude,height lines, no-data samples left out\n"
    "  --row-step N, --col-step N\n"
    "             pass over N rows (columns) between the ones written (default 0:\n"
    "             every sample; the window's input boxes start at 1)\n"
    "  --grid FILE\n"
    "             write a Surfer 6 binary grid, no-data samples blank (at most\n"
    "             32767 columns and rows)\n"
    "  --raster FILE\n"
    "             write the grid's rows and columns through GDAL: 16-bit heights\n"
    "             with the tile's no-data code, or 32-bit floats with the\n"
    "             source's no-data value (-32767 where it has none) for a source\n"
    "             of floating-point heights (floating point with the blank\n"
    "             1.70141e38 in Surfer grids), EPSG:4326, every pixel centred on\n"
    "             its sample. The format follows the extension: .tif GeoTIFF\n"
    "             (tiled, DEFLATE, predictor, all cores), .asc ESRI ASCII grid,\n"
    "             .nc netCDF\n"
    "  --format NAME\n"
    "             the GDAL raster format of --raster, e.g. COG (cloud-optimised\n"
    "             GeoTIFF) or GS7BG (Surfer 7 grid; a .grd alone is --grid's)\n"
    "  --co KEY=VALUE\n"
    "             a creation option of the format, over the default of its key;\n"
    "             any number of times; also for the rasters of --product\n"
    "  --t-srs utm|EPSG:CODE|PROJ|WKT\n"
    "             write the window on a grid in this coordinate system: utm is\n"
    "             the UTM zone of the window's centre (north or south); any code,\n"
    "             PROJ string or WKT GDAL takes. Heights become 32-bit floats,\n"
    "             no data the source's code; cells on whole multiples of the\n"
    "             spacing (as gdalwarp -tap), as many as the window's footprint\n"
    "             reaches. No window reaching more than 30 degrees from a UTM\n"
    "             zone's central meridian\n"
    "  --spacing S\n"
    "             the grid's spacing in the target's units (default: the source's\n"
    "             spacing at the window's centre as a round number of metres:\n"
    "             30\" 1000, 3\" 90, 1\" 30); without --t-srs, in degrees on the\n"
    "             source's latitude and longitude\n"
    "  --resampling nearest|bilinear|cubic|average\n"
    "             how heights between samples are taken: the nearest sample, the\n"
    "             4 or 16 around the point, or the mean of the samples under the\n"
    "             point's cell. For the target grid (default bilinear; average\n"
    "             without --t-srs), and where a set's coarser tiles (Copernicus's\n"
    "             beyond 50 degrees among finer ones) are read onto its finest\n"
    "             tiles' lattice (default nearest: every height one of the file's)\n"
    "  --header   with --text, a first line naming the columns and the\n"
    "             coordinate system\n"
    "  --formats  list the raster formats that can be written, and exit\n"
    "  --product hillshade|slope|aspect|contours|overlay OUT\n"
    "             write a product of the window into OUT: a shaded relief\n"
    "             (bytes 1..255, 0 for no data), the slope (degrees, or percent\n"
    "             with --slope-percent) or the aspect (degrees clockwise from\n"
    "             north, -9999 for no data and level ground) as a raster (.tif\n"
    "             uncompressed unless --co COMPRESS=DEFLATE, .asc, .nc), by\n"
    "             Horn's method with each row's own ground\n"
    "             spacing on latitude/longitude; contour lines (.gpkg,\n"
    "             .geojson, .shp, .kml; fields ID and ELEV); a Google Earth\n"
    "             overlay (.kmz) of the shaded relief, or with --palette of a\n"
    "             colour relief\n"
    "  --azimuth DEG, --altitude DEG, --z-factor Z\n"
    "             the sun of the shaded relief (default 315, north-west, and 45\n"
    "             degrees above the horizon) and its vertical exaggeration\n"
    "             (default 1)\n"
    "  --slope-percent\n"
    "             the slope as rise over run x 100\n"
    "  --interval M [--offset M] | --levels M,M,...\n"
    "             contours every M metres through the offset (default 0), or at\n"
    "             the heights listed\n"
    "  --palette terrain|HEIGHT:RRGGBB,...\n"
    "             the overlay as a colour relief: hypsometric tints, or colours\n"
    "             blended between the heights given\n"
    "  --outline FILE\n"
    "             the window is the bounding box of the polygons in this vector\n"
    "             file (GeoJSON, KML, KMZ, shapefile, GeoPackage, any GDAL reads;\n"
    "             any coordinate system), and samples whose centres lie outside\n"
    "             them are no data (left out of the text). Replaces the edges\n"
    "  --layer NAME\n"
    "             the layer of --outline to take (default: the first)\n"
    "  --all-touched\n"
    "             with --outline, keep every sample whose cell the outline\n"
    "             touches\n"
    "  --heights-from REF, --heights-to REF\n"
    "             what the source's heights lie above (default: its own, EGM96\n"
    "             for these tiles and SRTM) and what the output's are to lie\n"
    "             above (default: the same); REF is egm96, egm2008, ellipsoid\n"
    "             (WGS 84) or a geoid grid file PROJ reads. Changed heights are\n"
    "             written as 32-bit floats\n"
    "  --preview FILE.png\n"
    "             write the tile preview as PNG: shaded relief, no-data samples\n"
    "             grey, north up, pixel (0, 0) on the tile's north-west corner and\n"
    "             the right and bottom edges on its east and south edges; the\n"
    "             window drawn one pixel wide in magenta (#FF00FF, a colour the\n"
    "             relief never takes) along the pixel rows and columns of its\n"
    "             edges. With --text or --grid, the preview is written first\n"
    "  --preview-size N\n"
    "             the preview's longer side in pixels (default 1024, at most 8192)\n"
    "  --sea-level\n"
    "             samples no tile of a set covers are 0 (sea level), not no-data\n"
    "  --quiet    no progress bar on a terminal\n"
    "  --help     this text\n"
    "  --version  the version\n";

namespace {

// The upper bound for --preview-size and for --size when --size stands for the preview's size.
constexpr std::int32_t kMaxPreviewSize = 8192;

// Reads the word with "." as the decimal point whatever the locale. On failure the message names
// the option, the word, the axis and the parser's own error, as in --north: "x" is not a latitude:
// followed by the reason.
Extended CoordinateArgument(const std::string& word, CoordinateAxis axis, const std::string& option) {
  const Reading<Extended> r = ParseCoordinate(word, axis, '.');
  if (!r.Ok())
    throw UsageError(option + ": \"" + word + "\" is not a " +
                     (axis == CoordinateAxis::Latitude ? "latitude" : "longitude") + ": " + r.Error);
  return r.Value;
}

// What the window's edge box reads from the word (any number, bounded later
// as the box bounds it), else a coordinate in one of the written forms.
float EdgeArgument(const std::string& word, CoordinateAxis axis, const std::string& option) {
  // A plain number is tried first, and it is taken unbounded, so "50.1" never reaches the
  // coordinate parser. Only a word spin::ParseValue rejects, such as one with degrees, minutes and
  // a hemisphere letter, falls through to ParseCoordinate, whose result is narrowed to float like
  // every edge.
  if (const std::optional<float> v = spin::ParseValue(word, '.')) return *v;
  return static_cast<float>(CoordinateArgument(word, axis, option));
}

// The word must hold exactly one comma. "50.1,-6.25" splits into the latitude "50.1" and the
// longitude "-6.25", while "1,2,3" and "50.1" are refused. Because the comma separates the two
// halves, neither half can use a comma as its decimal point.
std::pair<Extended, Extended> PointArgument(const std::string& word) {
  const std::size_t comma = word.find(',');
  if (comma == std::string::npos || word.find(',', comma + 1) != std::string::npos)
    throw UsageError("--around: \"" + word + "\" is not LAT,LON (one comma between them; \".\" as the decimal point)");
  return {CoordinateArgument(word.substr(0, comma), CoordinateAxis::Latitude, "--around"),
          CoordinateArgument(word.substr(comma + 1), CoordinateAxis::Longitude, "--around")};
}

// Turns a failed size or radius reading into a UsageError that names the option and the word; on
// success it hands back the parsed value.
WindowSize SizeArgument(const Reading<WindowSize>& r, const std::string& word, const std::string& option) {
  if (!r.Ok()) throw UsageError(option + ": \"" + word + "\" is not a size: " + r.Error);
  return r.Value;
}

// The range is inclusive: 1 and 8192 pass, while 0 and 8193 throw UsageError.
std::int32_t PreviewSizeArgument(const std::string& word, const std::string& option) {
  const std::int32_t size = IntegerArgument(word, option);
  if (size < 1 || size > kMaxPreviewSize)
    throw UsageError(option + ": " + std::to_string(size) + " lies outside 1.." + std::to_string(kMaxPreviewSize));
  return size;
}

// --size is the window's size with --around; without it, the preview's size
// as it always was.
void ReadWindowAround(ConvertOptions& o, const std::optional<std::string>& size,
                      const std::optional<std::string>& radius) {
  // Without --around, --radius has no meaning and --size is the preview's size. It then needs
  // --preview, and it may not be given together with --preview-size. When it is taken, it sets
  // previewSizeGiven as --preview-size would.
  if (!o.around) {
    if (radius) throw UsageError("--radius goes with --around");
    if (!size) return;
    if (!o.previewFile) throw UsageError("--size goes with --around or --preview");
    if (o.previewSizeGiven) throw UsageError("give one of --size and --preview-size");
    o.previewSize = PreviewSizeArgument(*size, "--size");
    o.previewSizeGiven = true;
    return;
  }
  // --around fixes all four edges itself, so any edge given on the line is refused rather than
  // overridden.
  if (o.north || o.south || o.west || o.east)
    throw UsageError("--around sets all four edges: leave out --north, --south, --west and --east");
  // With --around, exactly one of --size and --radius must be given: both are refused, and so is
  // neither.
  if (size && radius) throw UsageError("give one of --size and --radius");
  if (!size && !radius) throw UsageError("--around needs --size or --radius");
  // Only the chosen word is parsed, by ParseWindowSize or ParseRadius, so an error always names
  // the option the user actually gave.
  o.aroundSize = size ? SizeArgument(ParseWindowSize(*size), *size, "--size")
                      : SizeArgument(ParseRadius(*radius), *radius, "--radius");
}

// --outline and the heights go with a conversion; the outline replaces
// the edges.
void ReadShaping(const ConvertOptions& o) {
  // --layer and --all-touched only qualify --outline and are refused without it.
  if ((o.outlineLayer || o.allTouched) && !o.outlineFile)
    throw UsageError("--layer and --all-touched go with --outline");
  // A preview alone does not count as a conversion here, so --outline or a heights reference given
  // with only --preview is refused.
  const bool converts = o.textFile || o.gridFile || o.rasterFile || o.product.kind;
  if ((o.outlineFile || o.heightsFrom || o.heightsTo) && !converts)
    throw UsageError("--outline, --heights-from and --heights-to go with --text, --grid, --raster or --product");
  // The outline's bounding box becomes the window, so both edges and --around are refused
  // alongside it.
  if (o.outlineFile && (o.north || o.south || o.west || o.east || o.around))
    throw UsageError("--outline sets the window: leave out --north, --south, --west, --east and --around");
}

double SpacingArgument(const std::string& word) {
  const double spacing = RealArgument(word, "--spacing");
  // The negated comparison also catches NaN, for which spacing > 0 is false, and isfinite rejects
  // infinity. The result is that only finite spacings above 0 pass.
  if (!(spacing > 0) || !std::isfinite(spacing))
    throw UsageError("--spacing: " + word + " is not a spacing greater than 0");
  return spacing;
}

void ReadTargetGrid(const ConvertOptions& o) {
  // A --t-srs followed by an empty word would otherwise reach the target grid as an empty system
  // name, so it is refused here.
  if (o.targetCrs && o.targetCrs->empty()) throw UsageError("--t-srs: give utm, EPSG:CODE, a PROJ string or WKT");
  // A target grid drops the text's steps (ConvertRun::Request passes none), so steps given with
  // --t-srs or --spacing are refused rather than ignored.
  if ((o.targetCrs || o.spacing) && o.stepGiven)
    throw UsageError("--row-step and --col-step go with the source's own lattice: --spacing sets a target grid's");
  if (o.columnHeader && !o.textFile) throw UsageError("--header goes with --text");
}

}  // namespace

// Each reader writes straight into o. Every check that depends on other options waits until
// line.Read has consumed every word, so the order of options on the line never changes the result.
ConvertOptions ParseConvertArguments(const std::vector<std::string>& args, FormatResolver resolve) {
  ConvertOptions o;
  CommandLine line = ToolCommandLine(o);
  // Registers an edge option that stores its parsed value in the given optional. The reader
  // captures the option's name so that error messages can cite it.
  auto edge = [&line](const char* name, CoordinateAxis axis, std::optional<float>& edge) {
    line.Option(name, [name, axis, &edge](const std::string& word) { edge = EdgeArgument(word, axis, name); });
  };
  auto word = [&line](const char* name, std::optional<std::string>& value) {
    line.Option(name, [&value](const std::string& word) { value = word; });
  };
  // Besides the step, the reader sets stepGiven. This lets the later checks tell an explicit
  // --row-step 0 apart from the default 0.
  auto step = [&line, &o](const char* name, std::int32_t& step) {
    line.Option(name, [name, &step, &o](const std::string& word) {
      step = IntegerArgument(word, name);
      o.stepGiven = true;
    });
  };
  edge("--north", CoordinateAxis::Latitude, o.north);
  edge("--south", CoordinateAxis::Latitude, o.south);
  edge("--west", CoordinateAxis::Longitude, o.west);
  edge("--east", CoordinateAxis::Longitude, o.east);
  line.Option("--around", [&o](const std::string& word) { o.around = PointArgument(word); });
  // Kept as words, not parsed at once: a size means the window's or the preview's depending on
  // whether --around appears, and that is known only once every word has been read.
  std::optional<std::string> size, radius;
  word("--size", size);
  word("--radius", radius);
  word("--text", o.textFile);
  word("--grid", o.gridFile);
  word("--raster", o.rasterFile);
  word("--format", o.format);
  // --co may be repeated, and each value is appended in the order given.
  line.Option("--co", [&o](const std::string& word) { o.creationOptions.push_back(word); });
  line.Flag("--formats", o.listFormats);
  word("--preview", o.previewFile);
  // Records that the size was given, so the later checks can refuse it without --preview or
  // alongside --size.
  line.Option("--preview-size", [&o](const std::string& word) {
    o.previewSize = PreviewSizeArgument(word, "--preview-size");
    o.previewSizeGiven = true;
  });
  step("--row-step", o.rowStep);
  step("--col-step", o.colStep);
  word("--outline", o.outlineFile);
  word("--layer", o.outlineLayer);
  line.Flag("--all-touched", o.allTouched);
  word("--heights-from", o.heightsFrom);
  word("--heights-to", o.heightsTo);
  word("--t-srs", o.targetCrs);
  line.Option("--spacing", [&o](const std::string& word) { o.spacing = SpacingArgument(word); });
  // ResamplingNamed yields an empty optional for a name it does not know, and that empty result is
  // turned into this error.
  line.Option("--resampling", [&o](const std::string& word) {
    o.resampling = ResamplingNamed(word);
    if (!o.resampling) throw UsageError("--resampling: \"" + word + "\" is not nearest, bilinear, cubic or average");
  });
  line.Flag("--sea-level", o.seaLevel);
  line.Flag("--header", o.columnHeader);
  AddProductOptions(line, o.product);
  const std::vector<std::string> operands = line.Read(TakeProductWords(args, o.product));
  // --help, --version and --formats return before any check. That is why --formats works with no
  // tile operand, and why tileDir is then left empty.
  if (o.help || o.version || o.listFormats) return o;
  // At most one output may be given: --text, --grid, --raster and --product each add 1 to the
  // count, and any count above 1 throws.
  if (int{o.textFile.has_value()} + int{o.gridFile.has_value()} + int{o.rasterFile.has_value()} +
          int{o.product.kind.has_value()} > 1)
    throw UsageError("give one of --text, --grid, --raster and --product");
  // A preview alone is a complete request; otherwise one of the four outputs is required.
  if (!o.textFile && !o.gridFile && !o.rasterFile && !o.product.kind && !o.previewFile)
    throw UsageError("give --text, --grid, --raster, --product or --preview");
  CheckProductArguments(o.product);
  // This check runs before ReadWindowAround, so here previewSizeGiven can come only from
  // --preview-size itself.
  if (o.previewSizeGiven && !o.previewFile) throw UsageError("--preview-size goes with --preview");
  ReadWindowAround(o, size, radius);
  // Steps belong only to text output, so every other output refuses them; ReadTargetGrid later
  // also refuses them with a target grid.
  if ((o.gridFile || o.rasterFile || o.product.kind) && o.stepGiven)
    throw UsageError("--row-step and --col-step go with --text");
  // Without --raster, --co is still allowed for a terrain product. For example, --product
  // hillshade out.tif --co COMPRESS=DEFLATE passes and the options are copied into the product's
  // arguments, while --format alone, or --co with a product that is not a terrain product, is
  // refused.
  const bool rasterProduct = o.product.kind && IsTerrainProduct(*o.product.kind);
  if (!o.rasterFile && (o.format || (!o.creationOptions.empty() && !rasterProduct)))
    throw UsageError(rasterProduct ? "--format goes with --raster" : "--format and --co go with --raster");
  if (rasterProduct) o.product.creationOptions = o.creationOptions;
  ReadShaping(o);
  ReadTargetGrid(o);
  // Exactly one operand must remain after all options: a tile directory, a set directory or a
  // file.
  if (operands.size() != 1)
    throw UsageError(operands.empty() ? "no tile directory or file" : "more than one tile directory or file");
  o.tileDir = operands[0];
  // The tree names directories without a closing "/"; the tile's name is the
  // last component.
  while (o.tileDir.size() > 1 && o.tileDir.back() == '/') o.tileDir.pop_back();
  // Last: a line the plain build refuses is refused alike by the full one.
  if (o.rasterFile && resolve) o.format = resolve(*o.rasterFile, o.format);
  // tileDir has its trailing slashes removed here ("tiles/N50E006/" becomes "tiles/N50E006"), but
  // a lone "/" is kept. The format is resolved last, and only when a resolver is given.
  return o;
}

// The conditions are evaluated left to right, so in the plain build a --formats line is caught by
// listFormats before SourceNeedsRasters ever looks at the empty tileDir. SourceNeedsRasters
// decides from the operand's file names alone.
bool NeedsFullBuild(const ConvertOptions& o) {
  return o.rasterFile || o.listFormats || o.previewFile || o.product.kind || o.outlineFile || o.heightsFrom ||
         o.heightsTo || o.targetCrs || o.spacing || SourceNeedsRasters(o.tileDir);
}

}  // namespace orolith::tools
