// orolith-convert --product: each product written by the full build, GDAL
// opening what it wrote; the product made from the grid the outline and the
// target grid leave; command lines that do not read refused with the usage,
// and a file the product cannot be written as with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/conversion/gdal/ProductTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/Gdal.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

const std::string kTool = OROLITH_CONVERT_TOOL;
const std::string kTile = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

struct ProductLine {
  std::vector<std::string> args;  // the file's name is appended to --product's kind
  const char* file;
  const char* said;
  const char* gdalTool;  // what reads it, and what it must report
  const char* reported;
};

TEST(ProductTool, WritesEachProductGdalOpens) {
  const ProductLine lines[] = {
      {{"--product", "hillshade"}, "h.tif", "Shaded relief written to ", "gdalinfo", "Type=Byte"},
      {{"--product", "slope", "--slope-percent"}, "s.asc", "Slope written to ", "gdalinfo", "Type=Float32"},
      {{"--product", "aspect", "--co", "COMPRESS=DEFLATE"}, "a.tif", "Aspect written to ", "gdalinfo",
       "COMPRESSION=DEFLATE"},
      {{"--product", "contours", "--interval", "100", "--north", "50"}, "c.geojson", "Contour lines written to ",
       "ogrinfo", "ELEV: Real"},
      {{"--product", "overlay", "--palette", "terrain"}, "o.kmz", "Google Earth overlay written to ", "gdalinfo",
       "ColorInterp=Alpha"},
  };
  for (const ProductLine& line : lines) {
    test::TempDir tmp;
    const std::string out = tmp / line.file;
    std::vector<std::string> args = line.args;
    args.insert(args.begin() + 2, out);
    args.push_back(kTile);
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 0) << line.file << ": " << run.err;
    EXPECT_EQ(run.out, line.said + out + "\n");
    const std::string info = test::RunGdal(line.gdalTool, std::string(line.gdalTool) == "ogrinfo"
                                                              ? QStringList{"-so", "-al", QString::fromStdString(out)}
                                                              : QStringList{QString::fromStdString(out)});
    EXPECT_NE(info.find(line.reported), std::string::npos) << info;
  }
}

// A lake in the middle of the tile.
const char kLake[] =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":)"
    R"({"type":"Polygon","coordinates":[[[5.9213,49.6127],[6.1371,49.5933],[6.2017,49.7533],)"
    R"([6.0529,49.8411],[5.9672,49.7702],[5.9213,49.6127]]]}}]})";

// The product of an outlined window on a UTM grid is gdaldem's on the raster
// the tool writes with the same options: the outline's mask and the target
// grid come before the product, not after it or instead of it.
TEST(ProductTool, TheProductIsMadeFromTheOutlinedProjectedGrid) {
  test::TempDir tmp;
  const std::string lake = tmp / "lake.geojson";
  test::WriteFile(lake, kLake);
  const std::vector<std::string> shaping{"--outline", lake, "--t-srs", "utm", "--spacing", "500", kTile};
  auto line = [&](std::vector<std::string> args) {
    args.insert(args.end(), shaping.begin(), shaping.end());
    return args;
  };
  const test::ToolRun raster = test::RunTool(kTool, line({"--quiet", "--raster", tmp / "heights.tif"}));
  ASSERT_EQ(raster.status, 0) << raster.err;
  test::Dataset heights = test::Open(tmp / "heights.tif");
  ASSERT_TRUE(heights);

  const struct {
    const char* kind;
    const char* mode;
  } products[] = {{"hillshade", "hillshade"}, {"slope", "slope"}};
  for (const auto& p : products) {
    SCOPED_TRACE(p.kind);
    const std::string out = tmp / (std::string(p.kind) + ".tif");
    const test::ToolRun run = test::RunTool(kTool, line({"--quiet", "--product", p.kind, out}));
    ASSERT_EQ(run.status, 0) << run.err;
    test::Dataset ours = test::Open(out);
    test::Dataset peer = test::Dem(tmp / (std::string(p.kind) + "-gdaldem.tif"), *heights, p.mode, {"-compute_edges"});
    ASSERT_TRUE(ours && peer);
    const test::Raster a = test::ReadRaster(*ours), b = test::ReadRaster(*peer);
    ASSERT_EQ(a.cols, b.cols);
    ASSERT_EQ(a.rows, b.rows);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(a.transform[i], b.transform[i]) << i;
    EXPECT_TRUE(ours->GetSpatialRef() && ours->GetSpatialRef()->IsSame(heights->GetSpatialRef()));
    int masked = 0, compared = 0, beyond = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
      if (std::isnan(b.values[i])) {
        masked += std::isnan(a.values[i]);
        continue;
      }
      ++compared;
      beyond += !(std::abs(a.values[i] - b.values[i]) <= 1e-4);
    }
    EXPECT_EQ(beyond, 0) << "of " << compared;
    // The lake fills part of its box: the nodes outside it are no data in
    // both, and many inside are compared.
    EXPECT_GT(masked, static_cast<int>(a.values.size()) / 10);
    EXPECT_GT(compared, static_cast<int>(a.values.size()) / 3);
  }
}

TEST(ProductTool, RefusesLinesThatDoNotRead) {
  const std::pair<std::vector<std::string>, const char*> lines[] = {
      {{kTile, "--product", "slope"}, "--product needs a product and a file: --product "
                                      "hillshade|slope|aspect|contours|overlay OUT"},
      {{"--product", "slope", kTile}, "no tile directory or file"},  // the directory taken for the file
      {{"--product", "relief", "r.tif", kTile}, "--product: \"relief\" is none of hillshade, slope, aspect, contours, "
                                                "overlay"},
      {{"--product", "slope", "s.tif", "--azimuth", "10", kTile}, "--azimuth does not go with --product slope"},
      {{"--grid", "g.grd", "--interval", "50", kTile}, "--interval goes with --product"},
      {{"--product", "contours", "c.gpkg", kTile}, "contours need one of --interval and --levels"},
      {{"--product", "contours", "c.gpkg", "--levels", "100,x", kTile}, "--levels: \"x\" is not a number"},
      {{"--product", "hillshade", "h.tif", "--altitude", "95", kTile},
       "The sun's altitude must lie between 0 and 90 degrees, not 95"},
      {{"--product", "hillshade", "h.tif", "--grid", "g.grd", kTile}, "give one of --text, --grid, --raster and "
                                                                      "--product"},
      {{"--product", "contours", "c.gpkg", "--interval", "50", "--co", "A=B", kTile},
       "--format and --co go with --raster"},
      {{"--product", "slope", "s.tif", "--format", "GTiff", kTile}, "--format goes with --raster"},
  };
  for (const auto& [args, message] : lines) {
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("orolith-convert: ") + message);
    EXPECT_EQ(run.out, "");
  }
  test::TempDir tmp;
  const test::ToolRun text = test::RunTool(kTool, {"--product", "contours", tmp / "c.txt", "--interval", "50", kTile});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "orolith-convert: Contour lines files end in .gpkg, .geojson, .shp, .kml: the extension of " +
                          tmp / "c.txt" + " names none of them\n");
}

}  // namespace
}  // namespace orolith
