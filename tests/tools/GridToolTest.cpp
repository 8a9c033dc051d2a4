// orolith-grid against the grid component: each command's output is what the
// component's own operation gives for the same grid.
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <map>

#include "tests/support/qt/ToolRunner.h"
#include "grid/gui/GridCapeDlg.h"
#include "tests/grid/GridTestSupport.h"
#include "grid/gui/ImageControl.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/NumberFormat.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using gridtest::FloatBits;
using test::ReadFile;
using test::WriteFile;

// The tool under test, at the path the build defines; every test starts it as a separate process
// through RunTool and compares what it prints or writes with what the component gives.
const std::string kTool = OROLITH_GRID_TOOL;

// Each test gets a fresh temporary directory holding small.grd, written in SetUp; Open loads any
// grid path into a component object so its results can be set beside the tool's.
class GridTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // 5 columns x 4 rows over X 0..4, Y 10..13; node (3, 4) blank.
    rcGridCape cape = gridtest::MakeCape(5, 4, 0, 4, 10, 13);
    cape.MinZ = -7.5;
    cape.MaxZ = 60.25;
    // Heights go in row by row and, within a row, column 1 to 5, giving 20 values in that order;
    // for example row 2, column 3 gives 2*2*3.75 + 3*5 - 12.5 = 17.5, and row 1, column 1 gives
    // -3.75.
    std::vector<std::uint32_t> nodes;
    for (int row = 1; row <= 4; ++row)
      for (int col = 1; col <= 5; ++col)
        nodes.push_back(FloatBits(row == 3 && col == 4 ? GridBlankStored
                                                       : static_cast<float>(row * row * 3.75 + col * 5 - 12.5)));
    // FloatBits hands each height over as the bit pattern of its float, so the blank marker and
    // every height reach the file unchanged.
    WriteFile(gridPath, gridtest::GridBytes(cape, nodes));
  }
  // XyzIsTheComponentsTextInTheUsersLocale ends with the separator set to ','; resetting it here
  // keeps later tests from formatting their expected numbers with a comma.
  void TearDown() override { SetDecimalSeparator('.'); }

  // The component with the grid (or a copy of it) open and its header loaded.
  std::unique_ptr<TGSGrid> Open(const std::string& path) {
    // EXPECT rather than ASSERT, so the grid is still returned when opening fails and the caller's
    // own checks report what went wrong.
    auto grid = std::make_unique<TGSGrid>(nullptr);
    // OpenGSGrid takes no path, so the name must be set before it is called.
    grid->GridName = path;
    EXPECT_TRUE(grid->OpenGSGrid());
    // Fills Cape, which the tests read for the header and its height range.
    grid->GetGridCape();
    return grid;
  }

  // Declared before gridPath so it is built first: members are initialised in declaration order
  // and gridPath is made from it.
  test::TempDir tmp;
  const std::string gridPath = tmp / "small.grd";
};

// The expected text is the five labels the header dialog fills from the same Cape, one per line;
// both modes must print exactly that and nothing on stderr.
TEST_F(GridTool, InfoPrintsTheHeaderDialogsLines) {
  auto grid = Open(gridPath);
  TCaptionDlg dialog;
  dialog.SetGridCaptionToDialog(grid->Cape);
  std::string expected;
  for (QLabel* label : {dialog.lblSizeInfo, dialog.lblXInfo, dialog.lblYInfo, dialog.lblZInfo, dialog.lblStepInfo})
    expected += label->text().toStdString() + "\n";
  for (const char* mode : {"--quiet", "--mapped"}) {
    const test::ToolRun run = test::RunTool(kTool, {"info", gridPath, mode});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(GridTool, XyzIsTheComponentsTextInTheUsersLocale) {
  // Each pass sets the component's separator and runs the tool under the matching LC_ALL, so both
  // must write the same bytes with '.' and then with ','.
  for (const auto& [separator, locale] : {std::pair{'.', "C"}, std::pair{',', "de_DE.UTF-8"}}) {
    SetDecimalSeparator(separator);
    Open(gridPath)->WriteXyzFile(tmp / "component.xyz");
    const test::ToolRun run = test::RunTool(kTool, {"xyz", gridPath, tmp / "tool.xyz"}, {{"LC_ALL", locale}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::string text = ReadFile(tmp / "tool.xyz");
    EXPECT_EQ(text, ReadFile(tmp / "component.xyz"));
    // Checks that the separator really appears, for example "0,000" in the German pass, so two
    // files that both ignored the locale would not pass.
    EXPECT_NE(text.find(std::string("0") + separator + "000"), std::string::npos);
  }
}

TEST_F(GridTool, SampleAndNormalGiveTheComponentsNumbers) {
  auto grid = Open(gridPath);
  // Inside a cell, on a node, in the cell with the blank corner, outside.
  const std::vector<XYData> points = {{1.25, 10.5}, {2, 12}, {3.5, 12.5}, {-1, 11}, {0.1, 12.9}};
  std::vector<std::string> args = {"sample", gridPath};
  std::string expectedSample;
  for (const XYData& p : points) {
    // Coordinates are always given to the tool with '.', whatever the component's separator.
    args.push_back(FormatGeneral(p.X, '.'));
    args.push_back(FormatGeneral(p.Y, '.'));
    const double z = grid->GetDataFromGrid(p);
    // A point the component cannot sample, where IsGridValue is false, must come out of the tool
    // as the word blank.
    expectedSample += IsGridValue(z) ? FormatGeneral(z) + "\n" : "blank\n";
  }
  const test::ToolRun sample = test::RunTool(kTool, args);
  EXPECT_EQ(sample.status, 0) << sample.err;
  EXPECT_EQ(sample.out, expectedSample);
  // At least one of the five points has to give blank, so that path of the tool is exercised.
  EXPECT_NE(expectedSample.find("blank"), std::string::npos);

  for (const XYData& p : points) {
    double cx, cy, cz, azimuth, tangent;
    std::string expected = "none\n";
    // The && stops after a failing GetGridNormal, so Normal is asked only when the first succeeds;
    // either failing means the tool must print none.
    if (grid->GetGridNormal(p.X, p.Y, cx, cy, cz) && grid->Normal(p.X, p.Y, azimuth, tangent))
      expected = FormatGeneral(cx) + " " + FormatGeneral(cy) + " " + FormatGeneral(cz) + " " +
                 FormatGeneral(azimuth) + " " + FormatGeneral(tangent) + "\n";
    const test::ToolRun normal =
        test::RunTool(kTool, {"normal", "--mapped", gridPath, FormatGeneral(p.X, '.'), FormatGeneral(p.Y, '.')});
    EXPECT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(normal.out, expected);
  }
}

TEST_F(GridTool, FilterFiltersEveryNodeFromTheUnfilteredHeights) {
  struct Filtering {
    std::string kernelText;
    std::vector<double> kernel;
    const char* mode;
  };
  // The 1 x 1 kernel finds no height around the blank node: it stays blank.
  const Filtering filterings[] = {{"1,2,1,2,4,2,1,2,1.5", {1, 2, 1, 2, 4, 2, 1, 2, 1.5}, "--quiet"},
                                  {"1,2,1,2,4,2,1,2,1.5", {1, 2, 1, 2, 4, 2, 1, 2, 1.5}, "--mapped"},
                                  {"2", {2}, "--quiet"}};
  // kernelText goes to the tool and kernel to the component: the same weights in two forms.
  for (const Filtering& f : filterings) {
    SCOPED_TRACE(f.kernelText + " " + f.mode);
    const std::string out = tmp / "filtered.grd";
    const test::ToolRun run = test::RunTool(kTool, {"filter", gridPath, out, "--kernel", f.kernelText, f.mode});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    auto filtered = Open(out);
    // The filtered grid must keep the source's header before its nodes are compared position by
    // position.
    ASSERT_TRUE(filtered->IsEqualCapes(Open(gridPath)->Cape));
    // Start beyond any height so the first filtered node sets both bounds; blank nodes never reach
    // the update.
    double low = 1e38, high = -1e38;
    int blanks = 0;
    for (int row = 1; row <= 4; ++row) {
      for (int col = 1; col <= 5; ++col) {
        // The component filtering this one node of an untouched copy.
        const std::string copy = tmp / "copy.grd";
        // GetFiltering changes the node in the grid it works on, so each node is filtered in a
        // fresh copy; on one shared grid the later windows would take in heights already filtered.
        std::filesystem::copy_file(gridPath, copy, std::filesystem::copy_options::overwrite_existing);
        auto single = Open(copy);
        double got;
        const bool gotValue = filtered->Node(row, col, got);
        try {
          // The component takes column before row here, while Node takes row before column.
          single->GetFiltering(col, row, f.kernel);
        } catch (const InvalidOpError&) {
          // 0 / 0: no node of the window holds a height.
          EXPECT_FALSE(gotValue) << row << "," << col;
          ++blanks;
          continue;
        }
        double expected;
        ASSERT_TRUE(single->Node(row, col, expected));
        ASSERT_TRUE(gotValue) << row << "," << col;
        // Comparing float bit patterns demands exact agreement at float precision, not closeness.
        EXPECT_EQ(FloatBits(static_cast<float>(got)), FloatBits(static_cast<float>(expected)))
            << row << "," << col;
        low = std::min(low, got);
        high = std::max(high, got);
      }
    }
    // With the 1 x 1 kernel only the one blank node of SetUp stays blank; every 3 x 3 window holds
    // some height, so none does.
    EXPECT_EQ(blanks, f.kernel.size() == 1 ? 1 : 0);
    // The height range is the new grid's own.
    EXPECT_EQ(+filtered->Cape.MinZ, low);
    EXPECT_EQ(+filtered->Cape.MaxZ, high);
  }
  // Nothing but the grid and its filtered copies is left in the directory.
  for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
    EXPECT_TRUE(entry.path().extension() == ".grd") << entry.path();
}

TEST_F(GridTool, AFailedFilterLeavesTheOutputAsItWas) {
  // Weights that sum to zero over a flat window: 0 / 0 at the corner node.
  WriteFile(tmp / "out.grd", "earlier contents");
  // Exit status 1, the message below, the existing out.grd untouched, and only small.grd and
  // out.grd in the directory afterwards.
  const test::ToolRun run = test::RunTool(kTool, {"filter", gridPath, tmp / "out.grd", "--kernel", "0,0,0,1,0,0,0,0,0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orolith-grid: Invalid floating point operation\n");
  EXPECT_EQ(ReadFile(tmp / "out.grd"), "earlier contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 2);  // nothing left behind
}

TEST_F(GridTool, ImagesAreTheComponentsPictures) {
  struct Drawing {
    std::vector<std::string> options;
    std::function<void(TGSGrid&, ImageControl&)> draw;
  };
  const Drawing drawings[] = {
      {{"--step", "2.5"}, [](TGSGrid& g, ImageControl& i) { g.ImageGrid(i, 1, false, 2.5); }},
      {{"--palette", "FF0000,00ff00,0000FF,102030", "--start", "-10", "--interval", "25"},
       [](TGSGrid& g, ImageControl& i) {
         // The tool reads each colour as RRGGBB text while the component takes it with the bytes
         // swapped: FF0000 becomes 0x0000FF and 102030 becomes 0x302010; 00ff00 in lower case
         // checks that hex digits are read in either case.
         g.ImageGridExternalColors(i, -10, 25, {0x0000FF, 0x00FF00, 0xFF0000, 0x302010}, 1);
       }},
      {{"--palette", "FF0000,00ff00,0000FF,102030", "--start", "-10", "--interval", "25", "--reduce", "2"},
       [](TGSGrid& g, ImageControl& i) {
         // Same palette with --reduce 2, which reaches the component as its last argument.
         g.ImageGridExternalColors(i, -10, 25, {0x0000FF, 0x00FF00, 0xFF0000, 0x302010}, 2);
       }},
  };
  for (const Drawing& d : drawings) {
    SCOPED_TRACE(testing::PrintToString(d.options));
    ImageControl image;
    d.draw(*Open(gridPath), image);
    image.SaveToFile(tmp / "component.png");
    std::vector<std::string> args = {"image", gridPath, tmp / "tool.png"};
    args.insert(args.end(), d.options.begin(), d.options.end());
    // The tool must draw its picture even with DISPLAY emptied, so it cannot depend on a display
    // server.
    const test::ToolRun run = test::RunTool(kTool, args, {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // EXPECT_TRUE of == reports a mismatch without printing both PNG files' bytes, as EXPECT_EQ
    // would.
    EXPECT_TRUE(ReadFile(tmp / "tool.png") == ReadFile(tmp / "component.png"));
  }
}

TEST_F(GridTool, AllButImageRunWithoutDisplayOrToolkitPlatform) {
  // A platform name that does not exist and no display: every command except image must behave
  // exactly as in a normal run.
  const std::map<std::string, std::string> noPlatform = {
      {"QT_QPA_PLATFORM", "nonexistent"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  struct Command {
    std::vector<std::string> args;
    int status;
    // Empty when the command writes no file; otherwise that file's contents must be the same after
    // both runs.
    std::string output;  // a file the command writes, compared too
  };
  const Command commands[] = {
      {{"info", gridPath}, 0, ""},
      {{"info", tmp / "none.grd", "--mapped"}, 1, ""},
      {{"xyz", gridPath, tmp / "out.xyz", "--mapped"}, 0, tmp / "out.xyz"},
      {{"sample", gridPath, "1.25", "10.5", "3.5", "12.5"}, 0, ""},
      {{"normal", gridPath, "1.25", "10.5"}, 0, ""},
      {{"filter", gridPath, tmp / "out.grd", "--kernel", "1,2,1,2,4,2,1,2,1"}, 0, tmp / "out.grd"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::ToolRun usual = test::RunTool(kTool, c.args);
    EXPECT_EQ(usual.status, c.status) << usual.err;
    // Read before the bare run writes the same path again, so the two runs' files can be told
    // apart.
    const std::string usualOutput = c.output.empty() ? "" : ReadFile(c.output);
    const test::ToolRun bare = test::RunTool(kTool, c.args, noPlatform);
    EXPECT_EQ(bare.status, usual.status);
    EXPECT_EQ(bare.out, usual.out);
    EXPECT_EQ(bare.err, usual.err);
    if (!c.output.empty()) {
      EXPECT_TRUE(ReadFile(c.output) == usualOutput);
    }
  }
  // The environment does keep the toolkit from starting: image needs it.
  const test::ToolRun image = test::RunTool(kTool, {"image", gridPath, tmp / "i.png", "--step", "1"}, noPlatform);
  // image has to fail and leave no file, which shows the environment above really stops the
  // toolkit and the matches are not empty ones.
  EXPECT_NE(image.status, 0);
  EXPECT_FALSE(std::filesystem::exists(tmp / "i.png"));
}

TEST_F(GridTool, ErrorsExitWithOneAndUsageWithTwo) {
  // A text header rather than binary data, so the file opens but is not read as a grid.
  WriteFile(tmp / "text.grd", "DSAA 5 4\n");
  struct Failure {
    std::vector<std::string> args;
    std::string message;
  };
  const Failure failures[] = {
      {{"info", tmp / "text.grd"}, "Grid " + tmp / "text.grd" + " is not GS Surfer 6 binar"},
      {{"info", tmp / "none.grd", "--mapped"}, "Grid " + tmp / "none.grd" + " can not be opened."},
      {{"info", tmp / "none.grd"}, "Cannot open file " + tmp / "none.grd" + ": No such file or directory"},
      // A band below the palette's start.
      {{"image", gridPath, tmp / "a.png", "--palette", "FF0000", "--start", "100", "--interval", "1"},
       "Range check error"},
  };
  for (const Failure& f : failures) {
    const test::ToolRun run = test::RunTool(kTool, f.args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(f.args);
    // Failures exit 1 with one line on stderr: the tool's name, then the message.
    EXPECT_EQ(run.err, "orolith-grid: " + f.message + "\n");
  }

  const std::vector<std::vector<std::string>> usage = {
      {},
      {"bogus", gridPath},
      {"info"},
      {"xyz", gridPath},
      {"sample", gridPath, "1"},
      {"sample", gridPath, "1", "y"},
      {"normal", gridPath, "1", "2", "3", "4"},
      {"filter", gridPath, tmp / "o.grd"},
      {"filter", gridPath, tmp / "o.grd", "--kernel", "1,,1"},
      {"image", gridPath, tmp / "o.png"},
      {"image", gridPath, tmp / "o.png", "--step", "1", "--palette", "FF0000", "--start", "0", "--interval", "1"},
      {"image", gridPath, tmp / "o.png", "--palette", "F00", "--start", "0", "--interval", "1"},
      {"image", gridPath, tmp / "o.png", "--palette", "FF0000"},
      {"info", gridPath, "--step", "1"},
      {"info", gridPath, "--bogus"},
  };
  for (const auto& args : usage) {
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    // rfind at position 0 is a starts-with test: stderr opens with the tool's name and holds a
    // usage line further on.
    EXPECT_EQ(run.err.rfind("orolith-grid: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nUsage: orolith-grid "), std::string::npos);
  }
  // --help prints the usage on stdout, its first line being the info command.
  EXPECT_EQ(test::RunTool(kTool, {"--help"}).out.rfind("Usage: orolith-grid info GRID\n", 0), 0u);
  EXPECT_EQ(test::RunTool(kTool, {"--version"}).status, 0);
}

}  // namespace
}  // namespace orolith
