// orolith-convert --t-srs, --spacing and --resampling: every conversion kind
// writes the projected grid (the raster, the Surfer 6 grid and the text the
// same nodes), the plain tool hands the command line to the full one, and
// the refusals name what they refuse and leave no file; the window's
// conversions with the same choice write the same files.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/gui/OutputGridDialog.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

// The conversion tool and the sample tile, both at paths the build defines.
const std::string kTool = OROLITH_CONVERT_TOOL;
const std::string kTile = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// Appends the same edges the window fixture types in (north 50.2, south 49.4, west 5.7, east 6.6)
// and the tile, so the tool and the window convert the same area.
std::vector<std::string> Window(std::vector<std::string> args) {
  for (const char* a : {"--north", "50.2", "--south", "49.4", "--west", "5.7", "--east", "6.6"}) args.push_back(a);
  args.push_back(kTile);
  return args;
}

// gdalinfo's report on the file, which the tests search for the origin, size, type and projection.
std::string Info(const std::string& file) {
  return test::RunGdal("gdalinfo", {QString::fromStdString(file)});
}

TEST(TargetGridTool, EveryKindWritesTheUtmGrid) {
  test::TempDir tmp;
  const test::ToolRun raster = test::RunTool(
      kTool, Window({"--raster", tmp / "utm.tif", "--t-srs", "utm", "--spacing", "1000", "--resampling", "bilinear"}));
  ASSERT_EQ(raster.status, 0) << raster.err;
  // At 1000 m the window gives 61 x 87 nodes; with the origin below, the raster spans easting
  // 263000 to 324000 and northing 5566000 down to 5479000.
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
  // The header names the columns and the CRS; the trailing \r left by getline shows the lines end
  // in CR LF.
  EXPECT_EQ(line, "easting,northing,height # WGS 84 / UTM zone 32N (EPSG:32632)\r");
  int lines = 0;
  while (std::getline(in, line)) {
    double x, y, z;
    char c1, c2;
    std::istringstream fields(line);
    ASSERT_TRUE(fields >> x >> c1 >> y >> c2 >> z) << line;
    // Nodes lie at cell centres, half a step inside the 1000 m lattice of the corners: the first
    // column is at 263500, and 263500 - 500 leaves no remainder modulo 1000.
    ASSERT_EQ(std::fmod(x - 500, 1000), 0) << line;
    ASSERT_EQ(std::fmod(y - 500, 1000), 0) << line;
    ++lines;
  }
  EXPECT_GT(lines, 1000);
  // The count the tool prints must equal the data lines in the file.
  EXPECT_EQ(text.out, std::to_string(lines) + " records\n");
}

TEST(TargetGridTool, RefusalsNameTheValueAndWriteNothing) {
  test::TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 marks values refused while the command line is read; status 1 marks values refused
  // only when the projection or spacing is worked out.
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
    // The directory is shared by all cases, so a file left by any case also fails the ones after
    // it.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path())) << c.args[3];
  }
}

// The window with the tool's window typed into its edges and an output grid
// chosen in its dialog.
class WindowAsTool : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    LoadTile(kTile);
    // The edges in the order north, south, west, east, the same as Window's.
    form.WriteEdges({50.2f, 49.4f, 5.7f, 6.6f});
  }
  void TearDown() override {
    // The runner is cleared before the fixture's own teardown, so the next test does not find this
    // test's dialog filler installed.
    SetModalRunner({});
    WindowFixture::TearDown();
  }
  void Choose(const std::function<void(OutputGridDialog&)>& fill) {
    // Installs a runner that fills the dialog and accepts it; clicking the button then opens the
    // dialog through that runner.
    SetModalRunner([&](QDialog& d) {
      auto& dialog = dynamic_cast<OutputGridDialog&>(d);
      fill(dialog);
      dialog.accept();
      return dialog.result();
    });
    form.OutputGrid1Click();
    // The message after << is built only when the assertion fails, so front() is read only from a
    // list with an error in it.
    ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
  }
};

TEST_F(WindowAsTool, EveryKindWritesWhatTheToolWrites) {
  Choose([](OutputGridDialog& d) {
    d.Crs->setCurrentIndex(OutputGridDialog::kUtmCrs);
    d.Spacing->setText("1000");
    // The method list's index is one more than the Resampling value: bilinear is chosen as 1 +
    // Bilinear.
    d.Method->setCurrentIndex(1 + static_cast<int>(Resampling::Bilinear));
  });
  const std::vector<std::string> utm{"--t-srs", "utm", "--spacing", "1000", "--resampling", "bilinear"};
  struct Kind {
    const char* option;
    const char* file;
    std::function<void(const std::string&)> convert;
  };
  // ASSERT inside a lambda returns only from the lambda, so the loop still runs the tool and
  // compares the files.
  const Kind kinds[] = {
      {"--text", "utm.txt", [this](const std::string& f) { ConvertToText(f); }},
      {"--grid", "utm.grd", [this](const std::string& f) { ASSERT_TRUE(ConvertToGrid(f)); }},
      {"--raster", "utm.tif", [this](const std::string& f) { ASSERT_TRUE(ConvertToRaster(f, 0)); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.option);
    const std::string window = tmp / (std::string("window-") + k.file), tool = tmp / k.file;
    // The window writes its file first; the tool then writes its own with the same choice, and the
    // two must match byte for byte.
    k.convert(window);
    std::vector<std::string> args{k.option, tool};
    args.insert(args.end(), utm.begin(), utm.end());
    const test::ToolRun run = test::RunTool(kTool, Window(args));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(std::filesystem::exists(window));
    EXPECT_EQ(test::ReadFile(window), test::ReadFile(tool));
  }
  // The text asked for no steps: the grid's spacing says which nodes.
  EXPECT_TRUE(dialogs.inputCaptions.empty());
  EXPECT_TRUE(dialogs.Errors().empty());

  // Heights above the ellipsoid: moved on the source's lattice, then
  // projected.
  Choose([](OutputGridDialog& d) { d.HeightsTo->setCurrentIndex(OutputGridDialog::kEllipsoid); });
  ASSERT_TRUE(ConvertToGrid(tmp / "window-wgs84.grd"));
  const test::ToolRun run =
      test::RunTool(kTool, Window({"--grid", tmp / "wgs84.grd", "--t-srs", "utm", "--spacing", "1000",
                                   "--resampling", "bilinear", "--heights-to", "ellipsoid"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(test::ReadFile(tmp / "window-wgs84.grd"), test::ReadFile(tmp / "wgs84.grd"));
  // The change of height surface must actually alter the grid, or the comparison above would prove
  // nothing.
  EXPECT_NE(test::ReadFile(tmp / "wgs84.grd"), test::ReadFile(tmp / "utm.grd"));
}

}  // namespace
}  // namespace orolith
