// Shaded relief, slope and aspect held to GDAL's gdaldem with
// -compute_edges. On a projected grid both work on the same metres and must
// agree to 1e-4. On latitude and longitude ours takes each row's ground
// spacing, which gdaldem cannot: it is held to gdaldem on the same samples
// first projected to metres, and gdaldem's -s 111120 on the geographic grid
// is shown to be off by the cosine of the latitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>

#include "app/TileEdges.h"
#include "conversion/products/GroundSpacing.h"
#include "tests/conversion/gdal/ProductTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"

namespace orolith {
namespace {

using namespace test;

constexpr double kDegrees = 180 / std::numbers::pi;

// The differences of two rasters of the same nodes: the largest, and how
// many nodes differ by more than tolerance or have data in one only.
struct Agreement {
  double largest = 0;
  int beyond = 0;
  int compared = 0;
};

using Tolerance = std::function<double(std::size_t node, double value)>;

Agreement Compare(const Raster& ours, const Raster& theirs, const Tolerance& tolerance, bool angles = false) {
  Agreement a;
  EXPECT_EQ(ours.cols, theirs.cols);
  EXPECT_EQ(ours.rows, theirs.rows);
  if (ours.cols != theirs.cols || ours.rows != theirs.rows) return a;
  for (std::size_t i = 0; i < ours.values.size(); ++i) {
    const double x = ours.values[i], y = theirs.values[i];
    if (std::isnan(x) || std::isnan(y)) {
      a.beyond += std::isnan(x) != std::isnan(y);
      continue;
    }
    double d = std::fabs(x - y);
    if (angles) d = std::min(d, 360 - d);
    a.largest = std::max(a.largest, d);
    a.beyond += d > tolerance(i, y);
    ++a.compared;
  }
  return a;
}

Agreement Compare(const Raster& ours, const Raster& theirs, double tolerance) {
  return Compare(ours, theirs, [tolerance](std::size_t, double) { return tolerance; });
}

void ExpectSameNodes(const Raster& ours, const Raster& theirs, double tolerance) {
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours.transform[i], theirs.transform[i], tolerance) << i;
}

struct TerrainCase {
  const char* name;
  ProductKind kind;
  ProductParameters parameters;
  const char* mode;   // gdaldem's
  Words options;      // gdaldem's besides -compute_edges
};

void PrintTo(const TerrainCase& c, std::ostream* os) { *os << c.name; }

ProductParameters Sun(double azimuth, double altitude, double z) {
  ProductParameters p;
  p.Azimuth = azimuth;
  p.Altitude = altitude;
  p.ZFactor = z;
  return p;
}

ProductParameters Percent() {
  ProductParameters p;
  p.SlopePercent = true;
  return p;
}

const TerrainCase kTerrainCases[] = {
    {"hillshade", ProductKind::Hillshade, {}, "hillshade", {}},
    {"hillshade_low_east_sun_exaggerated", ProductKind::Hillshade, Sun(120, 30, 2.5), "hillshade",
     {"-az", "120", "-alt", "30", "-z", "2.5"}},
    {"slope", ProductKind::Slope, {}, "slope", {}},
    {"slope_percent", ProductKind::Slope, Percent(), "slope", {"-p"}},
    {"aspect", ProductKind::Aspect, {}, "aspect", {}},
};

class ProjectedTerrain : public ::testing::TestWithParam<TerrainCase> {};

// LUX30 projected to UTM 32 N at 1 km (bilinear, so the heights are
// floats, no data around the country): ours and gdaldem on the same grid.
TEST_P(ProjectedTerrain, EqualsGdaldemOnTheSameGrid) {
  TerrainCase c = GetParam();
  TempDir tmp;
  Dataset lux = Open(kLuxDem);
  ASSERT_TRUE(lux);
  Dataset utm = Warp(tmp / "utm.tif", *lux,
                     {"-s_srs", "EPSG:4326", "-t_srs", "EPSG:32632", "-tr", "1000", "1000", "-r", "bilinear", "-ot",
                      "Float32"});
  ASSERT_TRUE(utm);
  DatasetGrid grid(*utm);
  const std::string out = tmp / "ours.tif";
  WriteProduct(Request(c.kind, c.parameters, out), grid);
  Dataset ours = Open(out);
  ASSERT_TRUE(ours);
  Dataset peer = Dem(tmp / "gdaldem.tif", *utm, c.mode, c.options.Add("-compute_edges"));
  ASSERT_TRUE(peer);

  const Raster a = ReadRaster(*ours), b = ReadRaster(*peer);
  ExpectSameNodes(a, b, 1e-6);
  Tolerance tolerance = [](std::size_t, double) { return 1e-4; };
  if (c.kind == ProductKind::Aspect) {
    // gdaldem adds a float grid's heights in single precision before it
    // takes the gradient (a few hundred metres, to 1e-4 m over 8 km: 1e-8
    // of rise), and keeps the aspect as a float: the aspects differ by a
    // few of the float's last digits, and where the ground is nearly level
    // and a direction hangs on the smallest rise, by up to 0.002 degrees
    // while both gradients agree to 1e-7.
    Dataset slope = Dem(tmp / "slope.tif", *utm, "slope", {"-compute_edges"});
    ASSERT_TRUE(slope);
    tolerance = [rise = ReadRaster(*slope)](std::size_t node, double value) {
      const auto stored = static_cast<float>(value);
      const double lastDigits = 4.0 * (std::nextafter(stored, INFINITY) - stored);
      const double levelGround = 1e-7 / std::tan(rise.values[node] / kDegrees) * kDegrees;
      return std::max({1e-4, lastDigits, levelGround});
    };
  }
  const Agreement agreement = Compare(a, b, tolerance, c.kind == ProductKind::Aspect);
  EXPECT_EQ(agreement.beyond, 0) << "largest difference " << agreement.largest;
  // The country fills about half the rectangle UTM puts it in.
  EXPECT_GT(agreement.compared, a.cols * a.rows / 3);
  // The same no-data and band type as gdaldem's.
  int has = 0;
  EXPECT_EQ(ours->GetRasterBand(1)->GetNoDataValue(&has), peer->GetRasterBand(1)->GetNoDataValue(nullptr));
  EXPECT_TRUE(has);
  EXPECT_EQ(ours->GetRasterBand(1)->GetRasterDataType(), peer->GetRasterBand(1)->GetRasterDataType());
  OGRSpatialReference utm32;
  utm32.importFromEPSG(32632);
  EXPECT_TRUE(ours->GetSpatialRef() && ours->GetSpatialRef()->IsSame(&utm32));
}

INSTANTIATE_TEST_SUITE_P(Products, ProjectedTerrain, ::testing::ValuesIn(kTerrainCases),
                         [](const ::testing::TestParamInfo<TerrainCase>& i) { return std::string(i.param.name); });

// A window of LUX30 around 50 N: its rows and columns, and the same samples
// as GDAL reads them from the tile.
struct Window50 {
  Window50() {
    ReadTileHeader(TileHeaderPath(kLux), header);
    edges = {50.18f, 49.82f, 5.76f, 6.5f};
    const ConversionPlan plan =
        PlanConversion({TileSet::SingleTile(header, TileSamplePath(kLux)), edges, std::nullopt, {}});
    firstRow = static_cast<int>(plan.Grid.Rows.First);
    firstCol = static_cast<int>(plan.Grid.Cols.First);
    rows = static_cast<int>(plan.Grid.RowCount());
    cols = static_cast<int>(plan.Grid.ColCount());
  }
  Dataset Samples(const std::string& out) const {
    Dataset lux = Open(kLuxDem);
    return Translate(out, *lux,
                     {"-srcwin", std::to_string(firstCol - 1), std::to_string(firstRow - 1), std::to_string(cols),
                      std::to_string(rows)});
  }
  DemTileHeader header;
  Edges<float> edges;
  int firstRow = 0, firstCol = 0, rows = 0, cols = 0;
};

// The window projected to metres so that each sample stays a pixel of its
// own: an equidistant cylindrical projection on WGS 84 centred on the
// window keeps the latitude/longitude lattice a rectangular grid, and
// nearest-neighbour resampling onto exactly as many pixels takes every
// sample once. (A transverse Mercator grid is turned against the lattice,
// and nearest-neighbour would repeat and drop samples.)
Dataset ProjectedToMetres(GDALDataset& window, const std::string& out, double centreLatitude,
                          double centreLongitude) {
  double t[6];
  window.GetGeoTransform(t);
  const int cols = window.GetRasterXSize(), rows = window.GetRasterYSize();
  const std::string crs = "+proj=eqc +lat_ts=" + std::to_string(centreLatitude) +
                          " +lon_0=" + std::to_string(centreLongitude) + " +datum=WGS84 +units=m +no_defs";
  OGRSpatialReference from, to;
  from.importFromEPSG(4326);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.SetFromUserInput(crs.c_str());
  std::unique_ptr<OGRCoordinateTransformation> project(OGRCreateCoordinateTransformation(&from, &to));
  double x[2] = {t[0], t[0] + cols * t[1]}, y[2] = {t[3] + rows * t[5], t[3]};
  EXPECT_TRUE(project && project->Transform(2, x, y));
  return Warp(out, window,
              {"-s_srs", "EPSG:4326", "-t_srs", crs, "-r", "near", "-te", std::to_string(x[0]), std::to_string(y[0]),
               std::to_string(x[1]), std::to_string(y[1]), "-ts", std::to_string(cols), std::to_string(rows)});
}

// The done-when of the geographic products: within 0.5 degrees of slope and
// 2 grey levels of gdaldem on the same samples in metres; gdaldem's
// -s 111120 on the geographic window is not.
TEST(GeographicTerrain, EqualsGdaldemInMetresWhereTheScaleTrickIsOff) {
  TempDir tmp;
  const Window50 w;
  ASSERT_GT(w.rows, 30);
  ASSERT_GT(w.cols, 60);
  Dataset window = w.Samples(tmp / "window.tif");
  ASSERT_TRUE(window);
  const double centreLatitude = (w.edges.North + w.edges.South) / 2.0;
  Dataset metres = ProjectedToMetres(*window, tmp / "metres.tif", centreLatitude, (w.edges.West + w.edges.East) / 2.0);
  ASSERT_TRUE(metres);
  // The projection kept every sample where it was.
  const Raster heights = ReadRaster(*window), projected = ReadRaster(*metres);
  EXPECT_EQ(Compare(heights, projected, 0).beyond, 0);

  const std::atomic<bool> stop{false};
  for (const ProductKind kind : {ProductKind::Slope, ProductKind::Hillshade}) {
    const bool slope = kind == ProductKind::Slope;
    const std::string out = tmp / (slope ? "slope.tif" : "hillshade.tif");
    const ConversionOutcome o = WriteLuxProduct(Request(kind, {}, out), w.edges, stop);
    ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
    Dataset ours = Open(out);
    ASSERT_TRUE(ours);
    const Raster a = ReadRaster(*ours);
    // Every node on its sample, as the rasters of the window have them.
    ExpectSameNodes(a, heights, 1e-9);

    const char* mode = slope ? "slope" : "hillshade";
    Dataset inMetres = Dem(tmp / "peer.tif", *metres, mode, {"-compute_edges"});
    Dataset scaled = Dem(tmp / "scaled.tif", *window, mode, {"-compute_edges", "-s", "111120"});
    ASSERT_TRUE(inMetres && scaled);
    const double tolerance = slope ? 0.5 : 2;
    const Agreement right = Compare(a, ReadRaster(*inMetres), tolerance);
    EXPECT_EQ(right.beyond, 0) << mode << ": largest difference " << right.largest;
    EXPECT_GT(right.compared, w.rows * w.cols / 3);  // the country and its border
    // The single scale flattens every east-west slope by the cosine of 50
    // degrees: a good part of the window lies beyond the tolerance (a
    // quarter of the slopes, a twentieth of the grey levels).
    const Agreement trick = Compare(ReadRaster(*scaled), ReadRaster(*inMetres), tolerance);
    EXPECT_GT(trick.beyond, trick.compared / (slope ? 5 : 20)) << mode << ": largest difference " << trick.largest;
  }
}

// How far off the single scale is: on ground rising eastward only, the slope
// gdaldem -s 111120 finds is the true one times the cosine of the latitude
// (and 0.4% for WGS 84's wider parallels); ours is the true one.
TEST(GeographicTerrain, TheScaleTrickIsOffByTheLatitudesCosine) {
  TempDir tmp;
  DemTileHeader h;
  h.NumRow = 24;
  h.NumCol = 30;
  h.BrackCode = -9999;
  h.UpperLeftLat = 50.1;
  h.UpperLeftLon = 6;
  h.StepLat = h.StepLon = 30.0 / 3600;
  // 6 m a column: a rise of about 1 in 100 at 50 N.
  const std::string tile = bench::WriteTile(tmp.Path().string(), "EAST", h, [](int, int k) { return 6 * k; });
  const std::string out = tmp / "slope.tif";
  ProductConversion slope = MakeProductConversion(Request(ProductKind::Slope, {}, out));
  const std::atomic<bool> stop{false};
  const ConversionOutcome o = RunConversion(
      {TileSet::SingleTile(h, TileSamplePath(tile)), EdgesForTile(h).Values(), std::nullopt, std::move(slope.Stages)},
      *slope.Output, nullptr, stop);
  ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
  Dataset source = Open(tile + "/EAST.dem");
  ASSERT_TRUE(source);
  Dataset scaled = Dem(tmp / "scaled.tif", *source, "slope", {"-compute_edges", "-s", "111120"});
  Dataset ours = Open(out);
  ASSERT_TRUE(scaled && ours);
  const Raster a = ReadRaster(*ours), b = ReadRaster(*scaled);
  for (const int r : {1, 12, 22}) {
    const double latitude = RowLatitude(h, r + 1);
    const double trueRise = 6 / MetresAlongParallel(latitude, h.StepLon);
    for (int c = 1; c + 1 < a.cols; ++c) {
      const double ours = std::tan(a.At(r, c) / kDegrees), theirs = std::tan(b.At(r, c) / kDegrees);
      ASSERT_NEAR(ours, trueRise, trueRise * 1e-6) << r << "," << c;
      ASSERT_NEAR(theirs / ours, std::cos(latitude / kDegrees), 0.005) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace orolith
