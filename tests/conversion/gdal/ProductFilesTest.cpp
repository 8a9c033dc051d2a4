// Contour lines held to gdal_contour line for line, the Google Earth
// overlay opened by GDAL in its place, and the products' refusals, each
// leaving earlier files as they were.
#include <gtest/gtest.h>

#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "app/TileEdges.h"
#include "conversion/gdal/OverlaySink.h"
#include "conversion/products/Palette.h"
#include "platform/Errors.h"
#include "tests/conversion/gdal/ProductTestSupport.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Tests the products written from the bundled tile through WriteLuxProduct. Contour files are held
// feature by feature against what the gdal_contour command draws from the same samples. The Google
// Earth overlay is reopened through GDAL and checked against a hillshade of the same window or
// against a palette. A table of refusals and a stop check each run with an earlier file already at
// the output name, which must survive untouched and alone. A further table pins the format each
// product takes from a path's extension, and a projected grid given to WriteProduct must be
// refused with no overlay left behind.
DemTileHeader LuxHeader() {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kLux), h);
  return h;
}

// Both our products and the gdal_contour run in the window case cut this same window, so their
// samples match.
const Edges<float> kWindow50{50.18f, 49.82f, 5.76f, 6.5f};

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Sorted, so that the result can be compared with a fixed expected list.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a GDAL command line; true when it succeeded.
bool RunGdal(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

struct ContourCase {
  const char* name;
  bool window;  // the window around 50 N, else the whole tile
  ProductParameters parameters;
  const char* file;
  const char* gdalContour;  // its options besides -a ELEV and the format
  const char* format;
  const char* readBy;  // the driver GDAL reads it with
};

// GoogleTest prints a failing parameter through this, as its name rather than its raw bytes.
void PrintTo(const ContourCase& c, std::ostream* os) { *os << c.name; }

// Interval contours, with offset 0 unless one is given.
ProductParameters Every(double interval, double offset = 0) {
  ProductParameters p;
  p.Interval = interval;
  p.Offset = offset;
  return p;
}

// Contours at the listed levels only.
ProductParameters At(std::vector<double> levels) {
  ProductParameters p;
  p.Levels = std::move(levels);
  return p;
}

class Contours : public ::testing::TestWithParam<ContourCase> {};

// Same lines in the same order, each at the same height with the same
// vertices (1e-9 degrees), as gdal_contour draws from the same samples.
TEST_P(Contours, EqualGdalContourLineForLine) {
  const ContourCase& c = GetParam();
  TempDir tmp;
  const DemTileHeader h = LuxHeader();
  const std::string ours = tmp / (std::string("ours") + c.file);
  const std::atomic<bool> stop{false};
  // The whole-tile case takes the edges EdgesForTile gives for the header.
  const Edges<float> edges = c.window ? kWindow50 : EdgesForTile(h).Values();
  const ConversionOutcome o = WriteLuxProduct(Request(ProductKind::Contours, c.parameters, ours), edges, stop);
  // On failure the first error is shown, or nothing if there was none.
  ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());

  // gdal_contour on the tile as GDAL reads it, or on the window's samples.
  std::string input = kLuxDem;
  if (c.window) {
    // The same window is planned over the same tile, so the -srcwin below cuts exactly the samples
    // our product used; grid indices count from 1 and -srcwin from 0, so a first column of 10
    // becomes offset 9.
    const ConversionPlan plan =
        PlanConversion({TileSet::SingleTile(h, TileSamplePath(kLux)), kWindow50, std::nullopt, {}});
    Dataset lux = Open(kLuxDem);
    input = tmp / "window.tif";
    ASSERT_TRUE(Translate(input, *lux,
                          {"-srcwin", std::to_string(plan.Grid.Cols.First - 1),
                           std::to_string(plan.Grid.Rows.First - 1), std::to_string(plan.Grid.ColCount()),
                           std::to_string(plan.Grid.RowCount())}));
  }
  const std::string theirs = tmp / (std::string("theirs") + c.file);
  // gdal_contour writes its ELEV field and the case's options into a file of the same format,
  // beside ours.
  ASSERT_TRUE(RunGdal(std::string("gdal_contour -q -a ELEV ") + c.gdalContour + " -f \"" + c.format + "\" " + input +
                      " " + theirs));

  Dataset a = Open(ours, GDAL_OF_VECTOR), b = Open(theirs, GDAL_OF_VECTOR);
  ASSERT_TRUE(a && b);
  // The reading driver can differ from the writing format: a KML file is written as "KML" but read
  // by LIBKML.
  EXPECT_STREQ(a->GetDriver()->GetDescription(), c.readBy);
  OGRLayer* la = a->GetLayer(0);
  OGRLayer* lb = b->GetLayer(0);
  ASSERT_TRUE(la && lb);
  // A shapefile's one layer takes the file's name.
  EXPECT_STREQ(la->GetName(), std::string(c.format) == "ESRI Shapefile" ? "ours" : "contour");
  const GIntBig lines = lb->GetFeatureCount();
  // Requiring more than 20 lines keeps two empty or near-empty files from matching trivially.
  ASSERT_GT(lines, 20);
  ASSERT_EQ(la->GetFeatureCount(), lines);
  std::vector<double> levels;
  // Features are paired in reading order, so the order of lines must match as well as their
  // content.
  for (GIntBig n = 0; n < lines; ++n) {
    std::unique_ptr<OGRFeature> fa(la->GetNextFeature()), fb(lb->GetNextFeature());
    ASSERT_TRUE(fa && fb);
    ASSERT_EQ(fa->GetFieldAsDouble("ELEV"), fb->GetFieldAsDouble("ELEV")) << "line " << n;
    EXPECT_EQ(fa->GetFieldAsInteger("ID"), fb->GetFieldAsInteger("ID")) << "line " << n;
    levels.push_back(fa->GetFieldAsDouble("ELEV"));
    const OGRLineString* ga = fa->GetGeometryRef()->toLineString();
    const OGRLineString* gb = fb->GetGeometryRef()->toLineString();
    ASSERT_EQ(ga->getNumPoints(), gb->getNumPoints()) << "line " << n;
    for (int i = 0; i < ga->getNumPoints(); ++i) {
      ASSERT_NEAR(ga->getX(i), gb->getX(i), 1e-9) << "line " << n << " vertex " << i;
      ASSERT_NEAR(ga->getY(i), gb->getY(i), 1e-9) << "line " << n << " vertex " << i;
    }
  }
  // Lines at the levels asked for, and the heights of the tile's range.
  std::sort(levels.begin(), levels.end());
  // Duplicates are removed because many lines share a level.
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  if (!c.parameters.Levels.empty()) {
    // Levels asked for as {425.5, 300} must come back sorted and with no others.
    EXPECT_EQ(levels, (std::vector<double>{300, 425.5}));
  } else {
    for (const double level : levels)
      EXPECT_EQ(std::fmod(level - c.parameters.Offset, c.parameters.Interval), 0) << level;
    EXPECT_GT(levels.size(), 3u);
  }
  const OGRSpatialReference* crs = la->GetSpatialRef();
  ASSERT_TRUE(crs);
  // A null argument asks for the authority code of the reference's root.
  EXPECT_STREQ(crs->GetAuthorityCode(nullptr), "4326");
}

// The lambda names each instance after its case, so failures show as, for example,
// Contours/shapefile.
INSTANTIATE_TEST_SUITE_P(
    Products, Contours,
    ::testing::Values(ContourCase{"shapefile", false, Every(50), ".shp", "-i 50", "ESRI Shapefile", "ESRI Shapefile"},
                      ContourCase{"geopackage_window_offset", true, Every(50, 25), ".gpkg", "-i 50 -off 25", "GPKG",
                                  "GPKG"},
                      ContourCase{"geojson_levels", false, At({425.5, 300}), ".geojson", "-fl 300 425.5", "GeoJSON",
                                  "GeoJSON"},
                      ContourCase{"kml", false, Every(100), ".kml", "-i 100", "KML", "LIBKML"}),
    [](const ::testing::TestParamInfo<ContourCase>& i) { return std::string(i.param.name); });

TEST(ContourFiles, AShapefileAndItsFilesArriveTogether) {
  TempDir tmp;
  const std::atomic<bool> stop{false};
  ASSERT_EQ(WriteLuxProduct(Request(ProductKind::Contours, Every(100), tmp / "c.shp"), kWindow50, stop).Result,
            ConversionResult::Written);
  // Exactly four files: the shapefile's parts and nothing left over from writing them.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"c.dbf", "c.prj", "c.shp", "c.shx"}));
}

// The overlay's box is the window's outer edges, each pixel on its node;
// the shaded relief's greys are the hillshade's, no data transparent.
TEST(Overlay, OpensInGdalOnTheWindowWithTheShadedRelief) {
  TempDir tmp;
  const DemTileHeader h = LuxHeader();
  const std::atomic<bool> stop{false};
  const std::string kmz = tmp / "lux.kmz", shade = tmp / "shade.tif";
  ASSERT_EQ(WriteLuxProduct(Request(ProductKind::Overlay, {}, kmz), kWindow50, stop).Result, ConversionResult::Written);
  ASSERT_EQ(WriteLuxProduct(Request(ProductKind::Hillshade, {}, shade), kWindow50, stop).Result,
            ConversionResult::Written);
  // Only the two outputs exist, so neither write left another file behind.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"lux.kmz", "shade.tif"}));

  const ConversionPlan plan =
      PlanConversion({TileSet::SingleTile(h, TileSamplePath(kLux)), kWindow50, std::nullopt, {}});
  Dataset overlay = Open(kmz);
  ASSERT_TRUE(overlay);
  // A grey band and an alpha band.
  ASSERT_EQ(overlay->GetRasterCount(), 2);
  const Raster grey = ReadRaster(*overlay, 1), alpha = ReadRaster(*overlay, 2), relief = ReadRaster(*Open(shade));
  ASSERT_EQ(grey.cols, plan.Grid.ColCount());
  ASSERT_EQ(grey.rows, plan.Grid.RowCount());
  const double step = h.StepLon;
  // In the GDAL geotransform, [0] is the west edge and [3] the north edge; each pixel is centred
  // on a node, so an edge lies half a step outside the outer node, and a first column at longitude
  // L gives a west edge of L - step/2. StepLon serves for both axes here.
  EXPECT_NEAR(grey.transform[0], ColumnLongitude(h, plan.Grid.Cols.First) - step / 2, 1e-9);
  EXPECT_NEAR(grey.transform[3], RowLatitude(h, plan.Grid.Rows.First) + step / 2, 1e-9);
  // The far edges are the origin plus the count times the pixel size; [5] is negative when north
  // is up, so this gives the south edge.
  EXPECT_NEAR(grey.transform[0] + grey.cols * grey.transform[1],
              ColumnLongitude(h, plan.Grid.Cols.First + plan.Grid.ColCount() - 1) + step / 2, 1e-9);
  EXPECT_NEAR(grey.transform[3] + grey.rows * grey.transform[5],
              RowLatitude(h, plan.Grid.Rows.First + plan.Grid.RowCount() - 1) - step / 2, 1e-9);
  int transparent = 0;
  for (std::size_t i = 0; i < grey.values.size(); ++i) {
    // Where the hillshade reads as NaN (no data), the overlay must be fully transparent;
    // everywhere else it must be opaque, with grey equal to the relief.
    if (std::isnan(relief.values[i])) {
      ASSERT_EQ(alpha.values[i], 0) << i;
      ++transparent;
    } else {
      ASSERT_EQ(alpha.values[i], 255) << i;
      ASSERT_EQ(grey.values[i], relief.values[i]) << i;
    }
  }
  EXPECT_GT(transparent, 0);  // the window reaches beyond the country
}

// Google Earth takes longitudes from -180 to 180: a window past the 180th
// meridian on a set round the globe is given as one.
TEST(Overlay, TheBoxCrossesThe180thMeridianAsGoogleEarthTakesIt) {
  // Arguments run name, file, north, south, east, west, as the checks show; east 181.5 must come
  // out as 181.5 - 360 = -178.5, while west 176.25 stays as given.
  const std::string kml = OverlayKml("Fiji & <friends>", "overlay.png", -16, -19, 181.5, 176.25);
  // The name must be XML-escaped.
  EXPECT_NE(kml.find("<name>Fiji &amp; &lt;friends&gt;</name>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<east>-178.5</east>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<west>176.25</west>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<north>-16</north>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<south>-19</south>"), std::string::npos) << kml;
}

TEST(Overlay, AColourReliefTakesThePalettesColours) {
  TempDir tmp;
  const DemTileHeader h = LuxHeader();
  const std::atomic<bool> stop{false};
  ProductParameters p;
  p.Palette = "200:0000ff,400:ffff00,600:ff0000";
  const std::string kmz = tmp / "colours.kmz";
  // The whole tile's edges, so the overlay can be compared pixel for pixel with the DEM that GDAL
  // reads.
  ASSERT_EQ(WriteLuxProduct(Request(ProductKind::Overlay, p, kmz), EdgesForTile(h).Values(), stop).Result,
            ConversionResult::Written);
  Dataset overlay = Open(kmz);
  ASSERT_TRUE(overlay);
  // Four bands, taken below as red, green, blue and alpha.
  ASSERT_EQ(overlay->GetRasterCount(), 4);
  Dataset lux = Open(kLuxDem);
  const Raster heights = ReadRaster(*lux);
  const Palette palette = ParsePalette(p.Palette);
  Raster bands[4];
  for (int b = 0; b < 4; ++b) bands[b] = ReadRaster(*overlay, b + 1);
  ASSERT_EQ(bands[0].values.size(), heights.values.size());
  for (std::size_t i = 0; i < heights.values.size(); ++i) {
    // Each pixel must carry exactly the palette's colour for that height.
    const Rgba c = palette.At(heights.values[i]);
    ASSERT_EQ(bands[0].values[i], c.R) << i;
    ASSERT_EQ(bands[1].values[i], c.G) << i;
    ASSERT_EQ(bands[2].values[i], c.B) << i;
    ASSERT_EQ(bands[3].values[i], c.A) << i;
  }
}

// Refusals: nothing written, an earlier file of the name kept as it was.
struct Refusal {
  const char* name;
  ProductKind kind;
  ProductParameters parameters;
  const char* file;
  Edges<float> edges;
  const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

ProductParameters Palette(const char* text) {
  ProductParameters p;
  p.Palette = text;
  return p;
}

ProductParameters Sun(double azimuth) {
  ProductParameters p;
  p.Azimuth = azimuth;
  return p;
}

// North and south are equal, so the window has no rows; the slope message expects 0 rows and 36
// columns.
const Edges<float> kEmpty{50.0f, 50.0f, 6.0f, 6.3f};

class ProductRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProductRefusals, LeaveEarlierFilesAsTheyWere) {
  const Refusal& r = GetParam();
  TempDir tmp;
  const std::string out = tmp / r.file;
  WriteFile(out, "earlier");
  std::string message;
  // A refusal may arrive as a Failed outcome carrying an error or as a thrown Error; either way
  // its message is compared.
  try {
    const std::atomic<bool> stop{false};
    const ConversionOutcome o = WriteLuxProduct(Request(r.kind, r.parameters, out), r.edges, stop);
    EXPECT_EQ(o.Result, ConversionResult::Failed);
    message = o.Errors.empty() ? "" : o.Errors.front();
  } catch (const Error& e) {
    message = e.what();
  }
  std::string expected = r.message;
  // "OUT" in the expected message stands for the output path, replaced here with the actual path.
  if (const std::size_t at = expected.find("OUT"); at != std::string::npos) expected.replace(at, 3, out);
  EXPECT_EQ(message, expected);
  EXPECT_EQ(ReadFile(out), "earlier");
  // No other file may appear beside the earlier one.
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{r.file});
}

INSTANTIATE_TEST_SUITE_P(
    Products, ProductRefusals,
    ::testing::Values(
        Refusal{"empty_window_slope", ProductKind::Slope, {}, "s.tif", kEmpty,
                "A slope needs a window of at least 2 rows and 2 columns of heights: the window has 0 rows and "
                "36 columns"},
        Refusal{"empty_window_contours", ProductKind::Contours, Every(50), "c.gpkg", kEmpty,
                "Can not write OUT: the window holds no sample"},
        Refusal{"empty_window_colour_overlay", ProductKind::Overlay, Palette("terrain"), "o.kmz", kEmpty,
                "Can not write OUT: the window holds no sample"},
        Refusal{"azimuth_out_of_range", ProductKind::Hillshade, Sun(-5), "h.tif", kWindow50,
                "The sun's azimuth must lie between 0 and 360 degrees, not -5"},
        Refusal{"contours_as_text", ProductKind::Contours, Every(50), "c.txt", kWindow50,
                "Contour lines files end in .gpkg, .geojson, .shp, .kml: the extension of OUT names none of them"},
        Refusal{"overlay_as_png", ProductKind::Overlay, {}, "o.png", kWindow50,
                "Google Earth overlay files end in .kmz: the extension of OUT names none of them"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(ProductFiles, TheExtensionNamesTheFormat) {
  using enum ProductKind;
  // An empty format means the product refuses that path. Matching ignores the case of the
  // extension (s.TIFF, c.GPKG, o.KMZ), and "dir.shp/c" names no format because its last part has
  // no extension.
  const std::tuple<ProductKind, const char*, const char*> cases[] = {
      {Hillshade, "a/relief.tif", "GTiff"},  {Slope, "s.TIFF", "GTiff"},        {Aspect, "a.asc", "AAIGrid"},
      {Slope, "s.nc", "netCDF"},             {Slope, "s.grd", ""},              {Hillshade, "h.kmz", ""},
      {Contours, "c.GPKG", "GPKG"},          {Contours, "c.geojson", "GeoJSON"}, {Contours, "c.json", "GeoJSON"},
      {Contours, "c.shp", "ESRI Shapefile"}, {Contours, "c.kml", "KML"},        {Contours, "c.tif", ""},
      {Contours, "dir.shp/c", ""},           {Overlay, "o.KMZ", "KMZ"},         {Overlay, "o.kml", ""},
  };
  for (const auto& [kind, path, format] : cases) EXPECT_EQ(ProductFormatForPath(kind, path), format) << path;
}

// A stop leaves nothing, whichever product it ends.
TEST(ProductFiles, AStopLeavesEarlierFilesAsTheyWere) {
  using enum ProductKind;
  const std::pair<ProductKind, const char*> products[] = {
      {Hillshade, "h.tif"}, {Slope, "s.asc"}, {Aspect, "a.nc"}, {Contours, "c.shp"}, {Overlay, "o.kmz"}};
  for (const auto& [kind, file] : products) {
    // A fresh directory per product, so each one's listing stands alone.
    TempDir tmp;
    const std::string out = tmp / file;
    WriteFile(out, "earlier");
    // The flag is already set when the call begins.
    const std::atomic<bool> stop{true};
    const ConversionOutcome o = WriteLuxProduct(Request(kind, Every(50), out), kWindow50, stop);
    EXPECT_EQ(o.Result, ConversionResult::Stopped) << file;
    EXPECT_EQ(ReadFile(out), "earlier") << file;
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{file});
  }
}

TEST(Overlay, AProjectedGridIsRefused) {
  TempDir tmp;
  Dataset lux = Open(kLuxDem);
  // Reprojected from latitude and longitude into a projected reference with 1000 by 1000 pixels.
  Dataset utm = Warp(tmp / "utm.tif", *lux, {"-s_srs", "EPSG:4326", "-t_srs", "EPSG:32632", "-tr", "1000", "1000"});
  ASSERT_TRUE(utm);
  DatasetGrid grid(*utm);
  try {
    // WriteProduct must throw; if it returns instead, ADD_FAILURE records it.
    WriteProduct(Request(ProductKind::Overlay, Palette("terrain"), tmp / "o.kmz"), grid);
    ADD_FAILURE() << "a projected overlay was written";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Can not write " + tmp / "o.kmz" +
                                         ": a Google Earth overlay lies on latitude and longitude, and this grid is "
                                         "projected");
  }
  // The refusal must leave no overlay file behind.
  EXPECT_FALSE(fs::exists(tmp / "o.kmz"));
}

}  // namespace
}  // namespace orolith
