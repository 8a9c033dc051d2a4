// orolith-convert --product: each product written by the full build, GDAL
// opening what it wrote; command lines that do not read refused with the
// usage, and a file the product cannot be written as with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(ProductTool, RefusesLinesThatDoNotRead) {
  const std::pair<std::vector<std::string>, const char*> lines[] = {
      {{kTile, "--product", "slope"}, "--product needs a product and a file: --product "
                                      "hillshade|slope|aspect|contours|overlay OUT"},
      {{"--product", "slope", kTile}, "no tile directory"},  // the directory taken for the file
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
