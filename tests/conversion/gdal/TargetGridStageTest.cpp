// The window put on a target grid, against GDAL's own warper (gdalwarp's
// library) run on the same window of the same source: the grid's lattice,
// its coordinate system, every node's height and no-data; the same grid as a
// Surfer 6 grid and as text; a window across the 180th meridian in one
// piece; the refusals, each leaving nothing behind.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/GridDataset.h"
#include "conversion/gdal/RasterSink.h"
#include "conversion/gdal/TargetGridStage.h"
#include "grid/GSGridTypes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kLux = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

using Dataset = std::unique_ptr<GDALDataset, void (*)(GDALDataset*)>;
Dataset Own(GDALDatasetH d) {
  return Dataset(GDALDataset::FromHandle(d), [](GDALDataset* p) { GDALClose(p); });
}
Dataset Open(const std::string& path) {
  GDALAllRegister();
  return Own(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// gdal_translate of source into an in-memory VRT.
Dataset Translate(GDALDataset& source, std::vector<std::string> args) {
  static int made = 0;
  args.insert(args.begin(), {"-of", "VRT"});
  std::vector<char*> argv = Argv(args);
  GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
  const std::string name = "/vsimem/peer-source-" + std::to_string(++made) + ".vrt";
  Dataset d = Own(GDALTranslate(name.c_str(), &source, options, nullptr));
  GDALTranslateOptionsFree(options);
  return d;
}

// gdalwarp of sources, one after the other into one grid, in memory.
Dataset Warp(const std::vector<GDALDataset*>& sources, std::vector<std::string> args) {
  args.insert(args.begin(), {"-of", "MEM", "-ot", "Float32"});
  std::vector<char*> argv = Argv(args);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  std::vector<GDALDatasetH> handles;
  for (GDALDataset* s : sources) handles.push_back(GDALDataset::ToHandle(s));
  Dataset d = Own(GDALWarp("", nullptr, static_cast<int>(handles.size()), handles.data(), options, nullptr));
  GDALWarpAppOptionsFree(options);
  return d;
}

// A raster's georeference and heights, NaN for its no-data.
struct Raster {
  double Transform[6] = {};
  int Cols = 0, Rows = 0;
  std::vector<double> Z;
  double At(int row, int col) const { return Z[static_cast<std::size_t>(row) * Cols + col]; }
};

Raster ReadRaster(GDALDataset& d) {
  Raster r;
  d.GetGeoTransform(r.Transform);
  r.Cols = d.GetRasterXSize();
  r.Rows = d.GetRasterYSize();
  r.Z.resize(static_cast<std::size_t>(r.Cols) * r.Rows);
  GDALRasterBand* band = d.GetRasterBand(1);
  EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, r.Cols, r.Rows, r.Z.data(), r.Cols, r.Rows, GDT_Float64, 0, 0), CE_None);
  int has = 0;
  const double noData = band->GetNoDataValue(&has);
  for (double& z : r.Z)
    if (has && (z == noData || (std::isnan(noData) && std::isnan(z)))) z = NAN;
  return r;
}

// From the coordinate system of an EPSG code to longitude and latitude.
std::unique_ptr<OGRCoordinateTransformation> ToLonLat(int epsg) {
  OGRSpatialReference from, wgs84;
  from.importFromEPSG(epsg);
  wgs84.importFromEPSG(4326);
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(&from, &wgs84));
}

DemTileHeader HeaderOf(const std::string& tile) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(tile), h);
  return h;
}

ConversionRequest LuxWindow(const TargetGrid& target) {
  const DemTileHeader h = HeaderOf(kLux);
  return {TileSet::SingleTile(h, TileSamplePath(kLux)), EdgesForTile(h).Values(), std::nullopt,
          {TargetGridStageMaker(target)}};
}

ConversionOutcome Convert(const ConversionRequest& request, Sink& sink) {
  const std::atomic<bool> stop{false};
  return RunConversion(request, sink, nullptr, stop);
}

// The request written as a GeoTIFF at path and opened again; null (and the
// test failed) when it was not written.
Dataset WriteGeoTiff(const ConversionRequest& request, const std::string& path) {
  RasterSink sink({path, "GTiff", {}});
  const ConversionOutcome o = Convert(request, sink);
  EXPECT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
  return Open(path);
}

// The source grid of request as GDAL sees it: the tile's samples file with
// its header, cut to the window's rows and columns (the cut refers to the
// file, which stays open with it).
struct PeerSource {
  PeerSource(const ConversionRequest& request, const std::string& samples) : tile(Open(samples)) {
    const GridGeometry g = PlanConversion(request).Grid;
    EXPECT_TRUE(tile);
    if (tile)
      window = Translate(*tile, {"-a_srs", "EPSG:4326", "-srcwin", std::to_string(g.Cols.First - 1),
                                 std::to_string(g.Rows.First - 1), std::to_string(g.ColCount()),
                                 std::to_string(g.RowCount())});
  }
  Dataset tile;
  Dataset window{nullptr, [](GDALDataset*) {}};
};

// Ours, node by node, against the peer's pixel with the same centre: the
// same no-data, heights within tolerance; the peer's pixels beyond ours all
// no-data (gdalwarp pads its extent by up to half of its own first guess at
// a pixel).
void ExpectSameGrid(const Raster& ours, const Raster& peer, double tolerance, int fewestHeights = 1000) {
  for (int i : {0, 1, 3, 5}) EXPECT_NEAR(ours.Transform[i], peer.Transform[i], 1e-6) << "geotransform " << i;
  ASSERT_LE(ours.Cols, peer.Cols);
  ASSERT_LE(ours.Rows, peer.Rows);
  int heights = 0;
  for (int r = 0; r < peer.Rows; ++r)
    for (int c = 0; c < peer.Cols; ++c) {
      if (r >= ours.Rows || c >= ours.Cols) {
        ASSERT_TRUE(std::isnan(peer.At(r, c))) << "peer row " << r << " column " << c << " beyond ours";
        continue;
      }
      const double a = ours.At(r, c), b = peer.At(r, c);
      ASSERT_EQ(std::isnan(a), std::isnan(b)) << "row " << r << " column " << c << ": " << a << " / " << b;
      if (std::isnan(a)) continue;
      ++heights;
      if (tolerance == 0)
        ASSERT_EQ(a, b) << "row " << r << " column " << c;
      else
        ASSERT_NEAR(a, b, tolerance) << "row " << r << " column " << c;
    }
  EXPECT_GE(heights, fewestHeights);
}

struct MethodCase {
  Resampling method;
  double tolerance;
};

class LuxToUtm : public ::testing::TestWithParam<MethodCase> {};

TEST_P(LuxToUtm, GridAndHeightsAreGdalwarpsOfTheSameWindow) {
  const MethodCase& c = GetParam();
  TempDir tmp;
  const ConversionRequest request = LuxWindow({"utm", 1000.0, c.method});
  Dataset written = WriteGeoTiff(request, tmp / "utm.tif");
  ASSERT_TRUE(written);
  OGRSpatialReference utm32;
  utm32.importFromEPSG(32632);
  ASSERT_NE(written->GetSpatialRef(), nullptr);
  EXPECT_TRUE(written->GetSpatialRef()->IsSame(&utm32)) << written->GetSpatialRef()->GetName();
  GDALRasterBand* band = written->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
  int has = 0;
  EXPECT_EQ(band->GetNoDataValue(&has), -9999);
  EXPECT_TRUE(has);
  const Raster ours = ReadRaster(*written);
  EXPECT_EQ(ours.Transform[0], 263000);
  EXPECT_EQ(ours.Transform[3], 5566000);

  const PeerSource peerSource(request, TileSamplePath(kLux));
  GDALDataset* source = peerSource.window.get();
  ASSERT_TRUE(source);
  const char* names[] = {"near", "bilinear", "cubic", "average"};
  std::vector<std::string> exact = {"-t_srs", "EPSG:32632", "-tr", "1000", "1000", "-tap", "-r",
                                    names[static_cast<int>(c.method)], "-et", "0"};
  // The kernel as wide as its name says wherever it is (ours does not
  // widen it by a ratio guessed per processing chunk).
  if (c.method != Resampling::Average) exact.insert(exact.end(), {"-wo", "XSCALE=1", "-wo", "YSCALE=1"});
  Dataset peer = Warp({source}, exact);
  ASSERT_TRUE(peer);
  ExpectSameGrid(ours, ReadRaster(*peer), c.tolerance);

  // gdalwarp as commonly run places its grid on the same lattice.
  Dataset plain = Warp({source}, {"-t_srs", "EPSG:32632", "-tr", "1000", "1000", "-tap", "-r",
                                        names[static_cast<int>(c.method)]});
  ASSERT_TRUE(plain);
  double t[6];
  plain->GetGeoTransform(t);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours.Transform[i], t[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Methods, LuxToUtm,
                         ::testing::Values(MethodCase{Resampling::Nearest, 0}, MethodCase{Resampling::Bilinear, 1e-3},
                                           MethodCase{Resampling::Cubic, 1e-3},
                                           MethodCase{Resampling::Average, 1e-3}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) {
                           return std::string(ResamplingName(info.param.method));
                         });

TEST(TargetGrid, CoarserLatitudeLongitudeGridAveragesAsGdalwarp) {
  TempDir tmp;
  const ConversionRequest request = LuxWindow({"", 0.05, std::nullopt});
  Dataset written = WriteGeoTiff(request, tmp / "coarse.tif");
  ASSERT_TRUE(written);
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  EXPECT_TRUE(written->GetSpatialRef()->IsSameGeogCS(&wgs84));
  const Raster ours = ReadRaster(*written);
  const PeerSource peerSource(request, TileSamplePath(kLux));
  Dataset peer = Warp({peerSource.window.get()}, {"-t_srs", "EPSG:4326", "-tr", "0.05", "0.05", "-tap", "-r", "average", "-et", "0"});
  ASSERT_TRUE(peer);
  ExpectSameGrid(ours, ReadRaster(*peer), 1e-3, 100);
}

// A stage's floating-point heights, no data as NaN, feed the next stage as
// any source's would: averaged to 0.02 degrees, then projected, as gdalwarp
// does it in two steps.
TEST(TargetGrid, StagesChainOverFloatingPointHeights) {
  TempDir tmp;
  ConversionRequest request = LuxWindow({"", 0.02, Resampling::Average});
  request.Stages.push_back(TargetGridStageMaker({"utm", 2000.0, Resampling::Bilinear}));
  Dataset written = WriteGeoTiff(request, tmp / "twice.tif");
  ASSERT_TRUE(written);
  const PeerSource peerSource(request, TileSamplePath(kLux));
  Dataset coarse = Warp({peerSource.window.get()},
                        {"-t_srs", "EPSG:4326", "-tr", "0.02", "0.02", "-tap", "-r", "average", "-et", "0"});
  ASSERT_TRUE(coarse);
  Dataset peer = Warp({coarse.get()}, {"-t_srs", "EPSG:32632", "-tr", "2000", "2000", "-tap", "-r", "bilinear", "-et",
                                       "0", "-wo", "XSCALE=1", "-wo", "YSCALE=1"});
  ASSERT_TRUE(peer);
  ExpectSameGrid(ReadRaster(*written), ReadRaster(*peer), 1e-3, 200);
}

TEST(TargetGrid, SurferGridAndTextHoldTheSameNodesInTargetUnits) {
  TempDir tmp;
  const ConversionRequest request = LuxWindow({"EPSG:32632", 1000.0, Resampling::Bilinear});
  Dataset written = WriteGeoTiff(request, tmp / "utm.tif");
  ASSERT_TRUE(written);
  const Raster tif = ReadRaster(*written);

  // The bar counts the projected grid's rows, which the sink writes.
  struct Bar : ProgressBar {
    int highest = -1;
    void Changed() override { highest = std::max(highest, Position()); }
  } bar;
  SurferGridSink surfer(tmp / "utm.grd");
  const std::atomic<bool> stop{false};
  ASSERT_EQ(RunConversion(request, surfer, &bar, stop).Result, ConversionResult::Written);
  EXPECT_EQ(bar.Max(), tif.Rows);
  EXPECT_EQ(bar.highest, tif.Rows);
  Dataset grd = Open(tmp / "utm.grd");
  ASSERT_TRUE(grd);
  EXPECT_STREQ(grd->GetDriver()->GetDescription(), "GSBG");
  const Raster g = ReadRaster(*grd);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g.Transform[i], tif.Transform[i], 1e-6) << i;
  ASSERT_EQ(g.Cols, tif.Cols);
  ASSERT_EQ(g.Rows, tif.Rows);
  std::int64_t heights = 0;
  for (std::size_t i = 0; i < tif.Z.size(); ++i) {
    // The Surfer blank reads back as a value over 1.7e38.
    const bool blank = !(g.Z[i] <= 1.7e38);
    ASSERT_EQ(blank, std::isnan(tif.Z[i])) << i;
    if (!blank) {
      ASSERT_EQ(static_cast<float>(g.Z[i]), static_cast<float>(tif.Z[i])) << i;
    }
    heights += !blank;
  }

  for (const bool header : {false, true}) {
    TextSink text(tmp / "utm.txt", '.');
    text.SetColumnHeader(header);
    ASSERT_EQ(Convert(request, text).Result, ConversionResult::Written);
    EXPECT_EQ(text.Records(), heights);
    std::ifstream in(tmp / "utm.txt", std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (header) {
      EXPECT_EQ(line, "easting,northing,height # WGS 84 / UTM zone 32N (EPSG:32632)\r");
      std::getline(in, line);
    }
    // Easting first: the first node with a height, row by row from the north.
    std::size_t first = 0;
    while (std::isnan(tif.Z[first])) ++first;
    const int row = static_cast<int>(first / tif.Cols), col = static_cast<int>(first % tif.Cols);
    double x, y, z;
    char c1, c2;
    std::istringstream fields(line);
    ASSERT_TRUE(fields >> x >> c1 >> y >> c2 >> z) << line;
    EXPECT_EQ(x, tif.Transform[0] + (col + 0.5) * 1000);
    EXPECT_EQ(y, tif.Transform[3] - (row + 0.5) * 1000);
    EXPECT_EQ(static_cast<float>(z), static_cast<float>(tif.Z[first]));
  }
}

// A set round the globe at a quarter of a degree, its heights a smooth
// function of position, the same on both sides of the 180th meridian.
int GlobeHeight(int row, int col) {
  const double lon = col * 0.25, lat = 90 - row * 0.25;
  return static_cast<int>(std::lround(1500 + 600 * std::sin(lon * std::numbers::pi / 15) + 20 * lat));
}

TEST(TargetGrid, WindowAcrossTheAntimeridianIsOneGridInTheZoneOfItsCentre) {
  TempDir tmp;
  const std::string dir = tmp / "GLOBE";
  bench::WriteGlobalSet(dir, 0.25, GlobeHeight);
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(dir);
  ASSERT_TRUE(set && set->Wraps());
  Edges<float> edges;
  edges.North = 12, edges.South = -8, edges.West = 170, edges.East = 190;
  for (const Resampling method : {Resampling::Nearest, Resampling::Bilinear}) {
    const ConversionRequest request{set, edges, std::nullopt, {TargetGridStageMaker({"utm", 20000.0, method})}};
    Dataset written = WriteGeoTiff(request, tmp / "zone.tif");
    ASSERT_TRUE(written);
    // The zone of the window's centre, on either side of the meridian.
    const char* code = written->GetSpatialRef()->GetAuthorityCode(nullptr);
    ASSERT_TRUE(code);
    const std::string epsg = std::string("EPSG:") + code;
    EXPECT_TRUE(epsg == "EPSG:32660" || epsg == "EPSG:32601") << epsg;
    const Raster ours = ReadRaster(*written);

    // The peer: the window's two halves, each in -180 .. 180, warped one
    // after the other onto our grid.
    std::vector<std::string> tiles;
    for (const SetTile& t : set->Tiles()) tiles.push_back(t.SamplePath);
    std::vector<const char*> names;
    for (const std::string& t : tiles) names.push_back(t.c_str());
    std::vector<std::string> vrtArgs = {"-a_srs", "EPSG:4326"};
    std::vector<char*> vrtArgv = Argv(vrtArgs);
    GDALBuildVRTOptions* vrtOptions = GDALBuildVRTOptionsNew(vrtArgv.data(), nullptr);
    Dataset globe = Own(GDALBuildVRT("/vsimem/globe.vrt", static_cast<int>(names.size()), nullptr, names.data(),
                                     vrtOptions, nullptr));
    GDALBuildVRTOptionsFree(vrtOptions);
    ASSERT_TRUE(globe);
    const GridGeometry g = PlanConversion(request).Grid;
    const double north = g.Rows.At(0) + 0.125, south = g.Rows.At(g.RowCount() - 1) - 0.125;
    const double west = g.Cols.At(0) - 0.125, east = g.Cols.At(g.ColCount() - 1) + 0.125;
    ASSERT_LT(west, 180);
    ASSERT_GT(east, 180);
    auto half = [&](double w, double e) {
      return Translate(*globe, {"-projwin", std::to_string(w), std::to_string(north), std::to_string(e),
                                std::to_string(south)});
    };
    Dataset westHalf = half(west, 180), eastHalf = half(-180, east - 360);
    ASSERT_TRUE(westHalf && eastHalf);
    const double* t = ours.Transform;
    std::vector<std::string> args = {"-t_srs", epsg, "-tr", "20000", "20000", "-te",
                                     std::to_string(t[0]), std::to_string(t[3] + ours.Rows * t[5]),
                                     std::to_string(t[0] + ours.Cols * t[1]), std::to_string(t[3]),
                                     "-r", method == Resampling::Nearest ? "near" : "bilinear", "-et", "0",
                                     "-wo", "XSCALE=1", "-wo", "YSCALE=1"};
    Dataset peer = Warp({westHalf.get(), eastHalf.get()}, args);
    ASSERT_TRUE(peer);
    const Raster p = ReadRaster(*peer);
    ASSERT_EQ(p.Cols, ours.Cols);
    ASSERT_EQ(p.Rows, ours.Rows);

    // Where each node lies, to leave out those the peer's halves cannot
    // fill from both sides of the meridian.
    const std::unique_ptr<OGRCoordinateTransformation> toLonLat = ToLonLat(std::stoi(code));
    int compared = 0, seam = 0;
    for (int r = 0; r < ours.Rows; ++r)
      for (int c = 0; c < ours.Cols; ++c) {
        double x = t[0] + (c + 0.5) * t[1], y = t[3] + (r + 0.5) * t[5];
        ASSERT_TRUE(toLonLat->Transform(1, &x, &y));
        const double fromMeridian = std::abs(std::remainder(x - 180, 360));
        const double a = ours.At(r, c), b = p.At(r, c);
        if (method == Resampling::Bilinear && fromMeridian < 0.25) {
          // Our grid goes on across the meridian.
          if (y < north - 0.1 && y > south + 0.1 && fromMeridian < 0.1) {
            EXPECT_FALSE(std::isnan(a)) << r << " " << c;
          }
          ++seam;
          continue;
        }
        ASSERT_EQ(std::isnan(a), std::isnan(b)) << "row " << r << " column " << c;
        if (std::isnan(a)) continue;
        ASSERT_NEAR(a, b, method == Resampling::Nearest ? 0 : 1e-3) << "row " << r << " column " << c;
        ++compared;
      }
    EXPECT_GT(compared, 1000);
    if (method == Resampling::Bilinear) {
      EXPECT_GT(seam, 10);
    }
  }
}

struct Refusal {
  TargetGrid target;
  const char* sink;  // "grd" or "tif"
  const char* names;  // what the message must hold
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.target.Crs << " " << r.names; }

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, NameTheValueAndWriteNothing) {
  const Refusal& c = GetParam();
  TempDir tmp;
  const ConversionRequest request = LuxWindow(c.target);
  std::unique_ptr<Sink> sink;
  if (std::string(c.sink) == "grd")
    sink = std::make_unique<SurferGridSink>(tmp / "out.grd");
  else
    sink = std::make_unique<RasterSink>(RasterExportRequest{tmp / "out.tif", "GTiff", {}});
  const ConversionOutcome o = Convert(request, *sink);
  EXPECT_EQ(o.Result, ConversionResult::Failed);
  ASSERT_EQ(o.Errors.size(), 1u);
  EXPECT_NE(o.Errors.front().find(c.names), std::string::npos) << o.Errors.front();
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Refusals,
    ::testing::Values(Refusal{{"EPSG:999999", 1000.0, {}}, "tif", "EPSG:999999"},
                      Refusal{{"+proj=nowhere", 1000.0, {}}, "tif", "+proj=nowhere"},
                      Refusal{{"EPSG:4978", 1000.0, {}}, "tif", "EPSG:4978"},  // geocentric: no map
                      Refusal{{"utm", 0.0, {}}, "tif", "spacing 0 "},
                      Refusal{{"utm", 0.01, {}}, "tif", "spacing 0.01 metre"},
                      Refusal{{"utm", 2.0, {}}, "grd", "at a spacing of 2"}));

TEST(TargetGrid, WindowReachingFurtherThanThirtyDegreesFromTheZonesMeridianIsRefused) {
  // 10 W to 55 E: the zone of its centre (34N, round 21 E) reaches 31 degrees
  // short of its west edge and 34 past its east one.
  GridGeometry wide;
  wide.Rows = {50.0, -0.5, 1, 1, 20};
  wide.Cols = {-9.75, 0.5, 1, 1, 130};
  wide.NoData = -9999;
  try {
    PlanTargetGrid(wide, {"utm", 1000.0, {}});
    ADD_FAILURE() << "planned";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "The window reaches 34° from 21°E, the central meridian of UTM zone 34N: a UTM zone takes windows "
                 "reaching at most 30° either side of it");
  }
  // The same zone given by its code is held to the same.
  EXPECT_THROW(PlanTargetGrid(wide, {"EPSG:32634", 1000.0, {}}), Error);
  wide.Cols.Count = 110;  // to 45 E: 30 degrees either side of 15 E
  EXPECT_EQ(PlanTargetGrid(wide, {"utm", 1000.0, {}}).Zone, (UtmZone{33, true}));
}

TEST(TargetGrid, PlanDefaultsAndCellsOnWholeMultiplesOfTheSpacing) {
  const GridGeometry lux = PlanConversion(LuxWindow({})).Grid;
  const TargetGridPlan utm = PlanTargetGrid(lux, {"utm", std::nullopt, std::nullopt});
  EXPECT_EQ(utm.Spacing, 1000);  // 30" between rows
  EXPECT_EQ(utm.Unit, "metre");
  EXPECT_EQ(utm.Method, Resampling::Bilinear);
  EXPECT_EQ(utm.Zone, (UtmZone{32, true}));
  EXPECT_EQ(utm.Grid.CrsName, "WGS 84 / UTM zone 32N (EPSG:32632)");
  EXPECT_EQ(utm.Grid.Type, HeightType::Float32);
  EXPECT_EQ(utm.Grid.NoData, -9999);
  EXPECT_EQ(utm.Grid.Cols.At(0), 263500);  // the cell's centre
  EXPECT_EQ(utm.Grid.Rows.At(0), 5565500);
  const TargetGridPlan latLon = PlanTargetGrid(lux, {"EPSG:4326", std::nullopt, std::nullopt});
  EXPECT_TRUE(latLon.Grid.Crs.empty());
  EXPECT_EQ(latLon.Method, Resampling::Average);
  EXPECT_DOUBLE_EQ(latLon.Spacing, std::abs(lux.Rows.Spacing()));

  // An area whose edges lie on multiples of the spacing (6.0 .. 6.5 E,
  // 49.5 .. 50.0 N) takes the cells between them and none beyond.
  GridGeometry square;
  square.Rows = {49.995, -0.01, 1, 1, 50};
  square.Cols = {6.005, 0.01, 1, 1, 50};
  square.NoData = -9999;
  const TargetGridPlan tenths = PlanTargetGrid(square, {"", 0.1, std::nullopt});
  EXPECT_EQ(tenths.Grid.ColCount(), 5);
  EXPECT_EQ(tenths.Grid.RowCount(), 5);
  EXPECT_NEAR(tenths.Grid.Cols.At(0), 6.05, 1e-12);
  EXPECT_NEAR(tenths.Grid.Rows.At(0), 49.95, 1e-12);
  // A grid without nodes stays without them.
  square.Cols.Count = 0;
  EXPECT_EQ(PlanTargetGrid(square, {"utm", 1000.0, std::nullopt}).Grid.ColCount(), 0);
}

TEST(TargetGrid, RowsNeededHoldEveryRowTheWarpReads) {
  // The grid before the stage, telling which rows were read.
  class Watched : public GridReader {
   public:
    explicit Watched(GridReader& inner) : inner_(inner) {}
    const GridGeometry& Geometry() const override { return inner_.Geometry(); }
    void Read(RowSpan rows, HeightBlock& out) override {
      low = std::min(low, rows.First);
      high = std::max(high, rows.First + rows.Count);
      inner_.Read(rows, out);
    }
    std::int64_t low = INT64_MAX, high = INT64_MIN;

   private:
    GridReader& inner_;
  };
  const ConversionRequest request = LuxWindow({});
  const ConversionPlan plan = PlanConversion(request);
  TileSetReader reader(plan.Source);
  ASSERT_TRUE(reader.Open(plan.OpenArea));
  SourceGrid source(plan, reader);
  // Whatever the stage reads lies in what it said it needs.
  Watched watched(source);
  TargetGridStage stage(watched, {"utm", 5000.0, Resampling::Cubic});
  const std::int64_t rows = stage.Geometry().RowCount();
  ASSERT_GT(rows, 10);
  const RowSpan all = stage.RowsNeeded({0, rows});
  HeightBlock out;
  stage.Read({0, rows}, out);
  EXPECT_GE(watched.low, all.First);
  EXPECT_LE(watched.high, all.First + all.Count);
  // A narrow band in the middle needs fewer rows, and among them those of
  // every node and the 4 x 4 samples the cubic takes around it.
  const RowSpan band{rows / 2 - 1, 2};
  const RowSpan needed = stage.RowsNeeded(band);
  ASSERT_GT(needed.Count, 0);
  EXPECT_LT(needed.Count, source.Geometry().RowCount() / 2);
  // And the rows one band needs hold the source rows of its nodes: those
  // whose latitude lies between the band's highest and lowest node's.
  const std::unique_ptr<OGRCoordinateTransformation> toLonLat = ToLonLat(32632);
  const GridGeometry& g = stage.Geometry();
  const GridGeometry& in = source.Geometry();
  for (std::int64_t r = band.First; r < band.First + band.Count; ++r)
    for (std::int64_t c = 0; c < g.ColCount(); ++c) {
      double x = g.Cols.At(c), y = g.Rows.At(r);
      ASSERT_TRUE(toLonLat->Transform(1, &x, &y));
      const double sourceRow = (y - in.Rows.At(0)) / in.Rows.Spacing();
      if (sourceRow < 0 || sourceRow > static_cast<double>(in.RowCount() - 1)) continue;
      const auto near = static_cast<std::int64_t>(std::floor(sourceRow));
      EXPECT_LE(needed.First, std::max<std::int64_t>(near - 1, 0)) << r << " " << c;
      EXPECT_GE(needed.First + needed.Count, std::min(near + 3, in.RowCount())) << r << " " << c;
    }
}

TEST(TargetGrid, OutlineIsTheGridsEdgeInLatitudeAndLongitude) {
  const ConversionRequest request = LuxWindow({});
  const GridGeometry input = PlanConversion(request).Grid;
  const std::vector<GeoPoint> outline = TargetGridOutline(input, {"utm", 1000.0, {}}, 8);
  ASSERT_EQ(outline.size(), 32u);
  // Its first point is the grid's north-west corner, (263000, 5566000).
  const std::unique_ptr<OGRCoordinateTransformation> toLonLat = ToLonLat(32632);
  double x = 263000, y = 5566000;
  ASSERT_TRUE(toLonLat->Transform(1, &x, &y));
  EXPECT_NEAR(outline[0].Longitude, x, 1e-9);
  EXPECT_NEAR(outline[0].Latitude, y, 1e-9);
  // It goes round every corner of the window's area (a point inside a
  // polygon crosses its edges an odd number of times going east).
  const double step = 1 / 120.0;
  for (const double lat : {input.Rows.At(0) + step / 2, input.Rows.At(input.RowCount() - 1) - step / 2})
    for (const double lon : {input.Cols.At(0) - step / 2, input.Cols.At(input.ColCount() - 1) + step / 2}) {
      int crossings = 0;
      for (std::size_t i = 0; i < outline.size(); ++i) {
        const GeoPoint& a = outline[i];
        const GeoPoint& b = outline[(i + 1) % outline.size()];
        if ((a.Latitude > lat) == (b.Latitude > lat)) continue;
        const double at = a.Longitude + (lat - a.Latitude) / (b.Latitude - a.Latitude) * (b.Longitude - a.Longitude);
        crossings += at > lon;
      }
      EXPECT_EQ(crossings % 2, 1) << lat << " " << lon;
    }
}

// A grid's system written as WKT is read back as the text says: taken by
// its EPSG code (the quicker way for GDAL to write it out again) only where
// the text is that code's system, never where it carries the code but says
// something else.
TEST(TargetGrid, GridsSystemIsItsTextsWhateverCodeItCarries) {
  OGRSpatialReference utm32;
  ASSERT_EQ(utm32.importFromEPSG(32632), OGRERR_NONE);
  char* text = nullptr;
  const char* const wkt2[] = {"FORMAT=WKT2_2019", nullptr};
  ASSERT_EQ(utm32.exportToWkt(&text, wkt2), OGRERR_NONE);
  const std::string wkt = text;
  CPLFree(text);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string changed = wkt;
    const std::size_t at = changed.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) changed.replace(at, from.size(), to);
    return changed;
  };
  struct Case {
    std::string crs, name;
    double centralMeridian;
  };
  const Case cases[] = {
      {wkt, "WGS 84 / UTM zone 32N", 9},
      {replaced("\"Longitude of natural origin\",9,", "\"Longitude of natural origin\",10,"), "WGS 84 / UTM zone 32N", 10},
      {replaced("PROJCRS[\"WGS 84 / UTM zone 32N\"", "PROJCRS[\"Site grid\""), "Site grid", 9},
  };
  for (const Case& c : cases) {
    GridGeometry grid;
    grid.Crs = c.crs;
    const OGRSpatialReference read = GridSpatialReference(grid);
    EXPECT_STREQ(read.GetName(), c.name.c_str());
    EXPECT_DOUBLE_EQ(read.GetProjParm(SRS_PP_CENTRAL_MERIDIAN), c.centralMeridian) << c.name;
    OGRSpatialReference asWritten;
    ASSERT_EQ(asWritten.importFromWkt(c.crs.c_str()), OGRERR_NONE);
    EXPECT_TRUE(read.IsSame(&asWritten)) << c.name;
  }
}

}  // namespace
}  // namespace orolith
