// orolith-convert --t-srs, --spacing and --resampling: every conversion kind
// writes the projected grid (the raster, the Surfer 6 grid and the text the
// same nodes), the plain tool hands the command line to the full one, and
// the refusals name what they refuse and leave no file.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/qt/Gdal.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

const std::string kTool = OROLITH_CONVERT_TOOL;
const std::string kTile = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

std::vector<std::string> Window(std::vector<std::string> args) {
  for (const char* a : {"--north", "50.2", "--south", "49.4", "--west", "5.7", "--east", "6.6"}) args.push_back(a);
  args.push_back(kTile);
  return args;
}

std::string Info(const std::string& file) {
  return test::RunGdal("gdalinfo", {QString::fromStdString(file)});
}

TEST(TargetGridTool, EveryKindWritesTheUtmGrid) {
  test::TempDir tmp;
  const test::ToolRun raster = test::RunTool(
      kTool, Window({"--raster", tmp / "utm.tif", "--t-srs", "utm", "--spacing", "1000", "--resampling", "bilinear"}));
  ASSERT_EQ(raster.status, 0) << raster.err;
  EXPECT_EQ(raster.out, "61 columns x 87 rows, GTiff, WGS 84 / UTM zone 32N (EPSG:32632)\n");
  const std::string tif = Info(tmp / "utm.tif");
  EXPECT_NE(tif.find("ID[\"EPSG\",32632]]"), std::string::npos) << tif;
  EXPECT_NE(tif.find("Origin = (263000.000000000000000,5566000.000000000000000)"), std::string::npos) << tif;
  EXPECT_NE(tif.find("Size is 61, 87"), std::string::npos) << tif;
  EXPECT_NE(tif.find("Type=Float32"), std::string::npos) << tif;

  // The Surfer 6 grid of the same lies where the raster does.
  const test::ToolRun grid = test::RunTool(kTool, Window({"--grid", tmp / "utm.grd", "--t-srs", "EPSG:32632"}));
  ASSERT_EQ(grid.status, 0) << grid.err;
  const std::string grd = Info(tmp / "utm.grd");
  EXPECT_NE(grd.find("Origin = (263000.000000000000000,5566000.000000000000000)"), std::string::npos) << grd;
  EXPECT_NE(grd.find("Pixel Size = (1000.000000000000000,-1000.000000000000000)"), std::string::npos) << grd;

  // The text: the header asked for, then easting, northing, height; as many
  // lines as the grid has heights.
  const test::ToolRun text =
      test::RunTool(kTool, Window({"--text", tmp / "utm.txt", "--t-srs", "utm", "--header"}));
  ASSERT_EQ(text.status, 0) << text.err;
  std::ifstream in(tmp / "utm.txt", std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "easting,northing,height # WGS 84 / UTM zone 32N (EPSG:32632)\r");
  int lines = 0;
  while (std::getline(in, line)) {
    double x, y, z;
    char c1, c2;
    std::istringstream fields(line);
    ASSERT_TRUE(fields >> x >> c1 >> y >> c2 >> z) << line;
    ASSERT_EQ(std::fmod(x - 500, 1000), 0) << line;
    ASSERT_EQ(std::fmod(y - 500, 1000), 0) << line;
    ++lines;
  }
  EXPECT_GT(lines, 1000);
  EXPECT_EQ(text.out, std::to_string(lines) + " records\n");
}

TEST(TargetGridTool, RefusalsNameTheValueAndWriteNothing) {
  test::TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--raster", tmp / "a.tif", "--t-srs", "utm", "--spacing", "0"}, 2, "--spacing: 0 is not a spacing"},
      {{"--raster", tmp / "a.tif", "--t-srs", "utm", "--resampling", "lanczos"}, 2, "\"lanczos\""},
      {{"--text", tmp / "a.txt", "--t-srs", "utm", "--row-step", "2"}, 2, "--row-step and --col-step"},
      {{"--grid", tmp / "a.grd", "--header"}, 2, "--header goes with --text"},
      {{"--grid", tmp / "a.grd", "--t-srs", "EPSG:999999"}, 1, "EPSG:999999"},
      {{"--grid", tmp / "a.grd", "--t-srs", "utm", "--spacing", "2"}, 1, "at a spacing of 2"},
      {{"--raster", tmp / "a.tif", "--t-srs", "utm", "--spacing", "0.01"}, 1, "spacing 0.01 metre"},
  };
  for (const Case& c : cases) {
    const test::ToolRun run = test::RunTool(kTool, Window(c.args));
    EXPECT_EQ(run.status, c.status) << c.args[3] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << c.args[3];
  }
}

}  // namespace
}  // namespace orolith
