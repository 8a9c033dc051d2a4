// orolith-convert against the window: the same tile, edges and steps give
// the same file, byte for byte.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/qt/ToolRunner.h"
#include "app/gui/DirectoryTree.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

const std::string kTool = OROLITH_CONVERT_TOOL;
const std::string kFullTool = OROLITH_CONVERT_FULL_TOOL;
const std::string kTile = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// Edges as the user types them (with "."), and the steps; an empty edge is
// left as loading the tile sets it.
struct Case {
  std::string north, south, west, east;
  int rowStep = 1, colStep = 1;
};

class ConvertTool : public ::testing::Test {
 protected:
  void TearDown() override { SetDecimalSeparator('.'); }

  // The window with the tile loaded and the edges typed into its spin edits
  // (the text replaced, then the value written back as leaving the field does).
  void TypeEdges(const Case& c, char separator) {
    SetDecimalSeparator(separator);
    test::LoadTile(form, kTile);
    const std::pair<TSpinExt*, std::string> edges[] = {
        {form.seLat1, c.north}, {form.seLat2, c.south}, {form.seLon1, c.west}, {form.seLon2, c.east}};
    for (const auto& [edit, text] : edges) {
      if (text.empty()) continue;
      std::string typed = text;
      for (char& ch : typed)
        if (ch == '.') ch = separator;
      edit->setText(QString::fromStdString(typed));
      edit->SetValue(edit->Value());
    }
  }

  static std::vector<std::string> EdgeArguments(const Case& c) {
    std::vector<std::string> args;
    if (!c.north.empty()) args.insert(args.end(), {"--north", c.north});
    if (!c.south.empty()) args.insert(args.end(), {"--south", c.south});
    if (!c.west.empty()) args.insert(args.end(), {"--west", c.west});
    if (!c.east.empty()) args.insert(args.end(), {"--east", c.east});
    return args;
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  TForm1 form;
};

const Case kCases[] = {
    {"", "", "", "", 1, 1},                            // the whole tile
    {"50.1", "49.6", "5.9", "6.3", 2, 0},              // inside, every column
    {"60", "30", "1", "7.5", 1, 3},                    // beyond the tile: held at its edges
    {"49.987654321", "49.5012345", "5.80001", "6.1", 4, -1},  // rounded to floats; no column taken
    {"5e1", "", "", "6.2e0", 3, 2},
};

TEST_F(ConvertTool, TextIsTheWindowsFileInEitherLocale) {
  int n = 0;
  for (const auto& [separator, locale] : {std::pair{'.', "C"}, std::pair{',', "de_DE.UTF-8"}}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE("case " + std::to_string(n) + " separator " + separator);
      const std::string windowFile = tmp / ("window" + std::to_string(n) + ".txt");
      const std::string toolFile = tmp / ("tool" + std::to_string(n) + ".txt");
      ++n;
      TypeEdges(c, separator);
      form.SaveDialog1FileName = windowFile;
      const std::size_t boxesBefore = dialogs.Boxes().size();
      ASSERT_TRUE(form.ExportAscii(c.rowStep, c.colStep));
      ASSERT_TRUE(test::WaitForConversion(form));
      const std::vector<test::ShownBox> boxes = dialogs.Boxes();
      ASSERT_EQ(boxes.size(), boxesBefore + 1);

      std::vector<std::string> args = EdgeArguments(c);
      args.insert(args.end(), {"--text", toolFile, "--row-step", std::to_string(c.rowStep), "--col-step",
                               std::to_string(c.colStep), kTile});
      const test::ToolRun run = test::RunTool(kTool, args, {{"LC_ALL", locale}});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");  // no terminal: no progress
      EXPECT_EQ(run.out, boxes.back().text + "\n");
      const std::string written = test::ReadFile(toolFile);
      EXPECT_TRUE(written == test::ReadFile(windowFile));  // (not printed: thousands of lines)
      if (c.colStep >= 0) {
        EXPECT_FALSE(written.empty());
      }
    }
  }
  // The locale did reach the text: the second pass wrote decimal commas.
  EXPECT_NE(test::ReadFile(tmp / "tool5.txt").find("50,1791666666667,"), std::string::npos);
}

TEST_F(ConvertTool, GridIsTheWindowsGridWithItsSizeAndHeights) {
  // The last two: a grid of 2 x 2 nodes, and one a single column wide (whose
  // node spacing cannot be derived from its header).
  for (const Case& c : {kCases[0], kCases[1], kCases[2], Case{"50", "49.99", "6", "6.01"}, Case{"", "", "6", "6.008"}}) {
    SCOPED_TRACE(c.north + " " + c.south + " " + c.west + " " + c.east);
    TypeEdges(c, '.');
    // What the window's grid conversion does with these spin values.
    const ConversionRequest request{TileSet::SingleTile(form.TileHeader, TileSamplePath(kTile)), form.EdgeValues(),
                                    std::nullopt, {}};
    SurferGridSink grid(tmp / "window.grd");
    std::atomic<bool> stop{false};
    const ConversionOutcome outcome = RunConversion(request, grid, nullptr, stop);
    ASSERT_EQ(outcome.Result, ConversionResult::Written);
    EXPECT_TRUE(outcome.Errors.empty());

    std::vector<std::string> args = EdgeArguments(c);
    args.insert(args.end(), {"--grid", tmp / "tool.grd", kTile});
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string bytes = test::ReadFile(tmp / "tool.grd");
    EXPECT_TRUE(bytes == test::ReadFile(tmp / "window.grd"));
    // The header as written: counts at bytes 4 and 6, MinZ and MaxZ at 40 and 48.
    ASSERT_GE(bytes.size(), 56u);
    auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
    auto f64 = [&](std::size_t at) {
      double v;
      std::memcpy(&v, bytes.data() + at, 8);
      return v;
    };
    EXPECT_EQ(run.out, FormatInteger(u16(4)) + " columns x " + FormatInteger(u16(6)) + " rows, heights " +
                           FormatGeneral(f64(40)) + " to " + FormatGeneral(f64(48)) + "\n");
  }
}

TEST_F(ConvertTool, ProgressOnlyOnATerminalAndNotWhenQuiet) {
  const test::ToolRun shown = test::RunToolOnTerminal(kTool, {"--text", tmp / "a.txt", kTile});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("[#"), std::string::npos);
  EXPECT_EQ(shown.out, "4608 records\n");  // every value of the tile, by default

  const test::ToolRun quiet = test::RunToolOnTerminal(kTool, {"--quiet", "--grid", tmp / "a.grd", kTile});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(quiet.out.find(" rows, heights "), std::string::npos);
}

TEST_F(ConvertTool, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {kTile},                                                   // no output
      {"--text", "a", "--grid", "b", kTile},                     // both outputs
      {"--text", "a"},                                           // no tile
      {"--text", "a", kTile, kTile},                             // two tiles
      {"--text", "a", "--north", "fifty", kTile},                // not a number
      {"--text", "a", "--north", "50,1", kTile},                 // "." only
      {"--text", "a", "--row-step", "1.5", kTile},               // not an integer
      {"--grid", "a", "--col-step", "2", kTile},                 // steps are for text
      {"--text", "a", "--bogus", kTile},
      {"--text"},                                                // no value
      {"--size", "100", "--text", "a", kTile},                   // a size without a preview
      {"--preview", "a.png", "--size", "0", kTile},              // no pixels
      {"--preview", "a.png", "--size", "8193", kTile},           // too many
      {"--preview-size", "100", "--text", "a", kTile},           // a preview size without a preview
      {"--text", "a", "--around", "49.6,6.1", kTile},            // no size
      {"--text", "a", "--around", "49.6,6.1", "--size", "2km", "--radius", "1", kTile},
      {"--text", "a", "--around", "49.6,6.1", "--size", "2km", "--north", "50", kTile},
      {"--text", "a", "--around", "49.6", "--size", "2km", kTile},          // no longitude
      {"--text", "a", "--around", "49.6,6.1,7", "--size", "2km", kTile},
      {"--text", "a", "--around", "95,6.1", "--size", "2km", kTile},        // no such latitude
      {"--text", "a", "--around", "49.6,6.1", "--size", "2mi", kTile},
      {"--text", "a", "--around", "49.6,6.1", "--radius", "1deg", kTile},
      {"--text", "a", "--radius", "1", kTile},                   // a radius around nothing
      {"--text", "a", "--north", "50 75 N", kTile},              // 75 minutes
      {"--text", "a", "--west", "6 E 1", kTile},
      {"--raster", "a.tif", "--grid", "b", kTile},               // two outputs
      {"--raster", "a.grd", kTile},                              // the Surfer 6 grid is --grid's
      {"--raster", "a.xyz", kTile},                              // no format for the extension
      {"--raster", "a.tif", "--format", "NoSuchFormat", kTile},
      {"--raster", "a.tif", "--format", "AIG", kTile},           // GDAL only reads it
      {"--text", "a", "--format", "GTiff", kTile},               // a format without --raster
      {"--grid", "a", "--co", "TILED=NO", kTile},                // an option without --raster
      {"--raster", "a.tif", "--row-step", "2", kTile},           // steps are for text
  };
  for (const auto& args : lines) {
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.err.rfind("orolith-convert: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nUsage: orolith-convert "), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  const test::ToolRun step = test::RunTool(kTool, {"--text", "a", "--row-step", "x", kTile});
  EXPECT_EQ(step.err.substr(0, step.err.find('\n')), "orolith-convert: --row-step: \"x\" is not a valid integer value");
  const test::ToolRun minutes =
      test::RunTool(kTool, {"--grid", "a", "--around", "49\u00B060'N,6\u00B07'E", "--radius", "1", kTile});
  EXPECT_EQ(minutes.err.substr(0, minutes.err.find('\n')),
            "orolith-convert: --around: \"49\u00B060'N\" is not a latitude: minutes must be less than 60");

  const test::ToolRun help = test::RunTool(kTool, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: orolith-convert ", 0), 0u);
  const test::ToolRun version = test::RunTool(kTool, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("orolith-convert ", 0), 0u);
}

// 20 km around 49 36' N, 6 7' E on the sphere of 6371.0088 km: the box
// 49.5101 .. 49.6899 N, 5.97791 .. 6.25543 E reaches into the cells (half a
// step either way of each sample) of the samples from 49.6875 to 49.5125 N
// and from 5.979167 to 6.254167 E: a grid of 34 x 22 nodes. The sample at
// 49.695833 (its cell from 49.6917) and the one at 5.970833 (its cell to
// 5.975) lie outside. The text of the same edges takes the row and the
// column after the last, as its rule does: 35 x 23 samples.
TEST_F(ConvertTool, GridAroundAPoint) {
  const std::string grid = tmp / "a.grd";
  const test::ToolRun run =
      test::RunTool(kTool, {"--grid", grid, "--around", "49\u00B036'N,6\u00B07'E", "--size", "20km", kTile});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string bytes = test::ReadFile(grid);
  ASSERT_GE(bytes.size(), 56u);
  auto f64 = [&](std::size_t at) {
    double v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
  };
  const int cols = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
  const int rows = static_cast<unsigned char>(bytes[6]) | static_cast<unsigned char>(bytes[7]) << 8;
  EXPECT_EQ(cols, 34);
  EXPECT_EQ(rows, 22);
  EXPECT_NEAR(f64(8), 5.979167, 1e-6);   // MinX
  EXPECT_NEAR(f64(16), 6.254167, 1e-6);  // MaxX
  EXPECT_NEAR(f64(24), 49.5125, 1e-9);   // MinY
  EXPECT_NEAR(f64(32), 49.6875, 1e-9);   // MaxY
  EXPECT_EQ(run.out, "34 columns x 22 rows, heights " + FormatGeneral(f64(40)) + " to " + FormatGeneral(f64(48)) +
                         "\n");

  const test::ToolRun text = test::RunTool(kTool, {"--text", tmp / "a.txt", "--row-step", "0", "--col-step", "0",
                                                   "--around", "49\u00B036'N,6\u00B07'E", "--size", "20km", kTile});
  ASSERT_EQ(text.status, 0) << text.err;
  std::set<std::string> latitudes, longitudes;
  std::istringstream lines(test::ReadFile(tmp / "a.txt"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t comma = line.find(',');
    latitudes.insert(line.substr(0, comma));
    longitudes.insert(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
  }
  EXPECT_EQ(latitudes.size(), 23u);
  EXPECT_EQ(longitudes.size(), 35u);
  EXPECT_NEAR(std::stod(*latitudes.begin()), 49.504167, 1e-6);
  EXPECT_NEAR(std::stod(*latitudes.rbegin()), 49.6875, 1e-9);
  EXPECT_NEAR(std::stod(*longitudes.begin()), 5.979167, 1e-6);
  EXPECT_NEAR(std::stod(*longitudes.rbegin()), 6.2625, 1e-6);

  // A radius of 10 km is the same square.
  const test::ToolRun radius =
      test::RunTool(kTool, {"--grid", tmp / "r.grd", "--around", "N 49 36,E 6 7", "--radius", "10", kTile});
  ASSERT_EQ(radius.status, 0) << radius.err;
  EXPECT_TRUE(test::ReadFile(tmp / "r.grd") == bytes);
}

TEST_F(ConvertTool, AroundAPointTheTileCutsTheBoxOrHoldsNothingOfIt) {
  // 5 km around the tile's north-west sample: cut at two edges, said on the
  // standard output before the conversion's line.
  const test::ToolRun cut =
      test::RunTool(kTool, {"--text", tmp / "c.txt", "--around", "50.1875,5.745833", "--size", "5km", kTile});
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.out.rfind("The window was cut at the tile's northern and western edges.\n", 0), 0u) << cut.out;
  EXPECT_NE(cut.out.find(" records\n"), std::string::npos);

  const test::ToolRun beside =
      test::RunTool(kTool, {"--text", tmp / "b.txt", "--around", "10,10", "--radius", "1", kTile});
  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.err, "orolith-convert: The window around the point lies beyond the tile: it holds no sample\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "b.txt"));
}

// Edges in degrees, minutes and seconds are the decimal edges they spell.
TEST_F(ConvertTool, EdgesTakeDegreesMinutesAndSeconds) {
  const test::ToolRun decimal = test::RunTool(
      kTool, {"--north", "50.1", "--south", "49.75", "--west", "5.9", "--east", "6.25", "--text", tmp / "d.txt", kTile});
  const test::ToolRun dms = test::RunTool(kTool, {"--north", "50\u00B006'N", "--south", "N 49 45", "--west",
                                                  "5 54 0 E", "--east", "E 6 15", "--text", tmp / "m.txt", kTile});
  ASSERT_EQ(decimal.status, 0) << decimal.err;
  ASSERT_EQ(dms.status, 0) << dms.err;
  EXPECT_EQ(dms.out, decimal.out);
  EXPECT_TRUE(test::ReadFile(tmp / "m.txt") == test::ReadFile(tmp / "d.txt"));
}

TEST_F(ConvertTool, ByDefaultEveryValueOfTheTileIsWritten) {
  DemTileHeader header;
  ReadTileHeader(TileHeaderPath(kTile), header);
  const std::string dem = test::ReadFile(kTile + "/LUX30.dem");
  ASSERT_EQ(dem.size(), 2u * header.NumRow * header.NumCol);
  std::size_t values = 0;
  for (std::size_t at = 0; at + 1 < dem.size(); at += 2)
    values += static_cast<std::int16_t>(static_cast<std::uint8_t>(dem[at]) << 8 | static_cast<std::uint8_t>(dem[at + 1])) !=
              header.BrackCode;
  const std::string out = tmp / "all.txt";
  const test::ToolRun run = test::RunTool(kTool, {"--text", out, kTile});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::to_string(values) + " records\n");
  const std::string text = test::ReadFile(out);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), values);
  EXPECT_GT(values, 4000u);  // the count means something: half the tile holds heights
}

// Tiles that cannot be read are in the bad-input table.
TEST_F(ConvertTool, RefusedRunsExitWithOneAndLeaveTheOutputAlone) {
  const std::string output = tmp / "keep.txt";

  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  const Refusal refusals[] = {
      {{"--text", output, tmp / "none"},
       "Can not open " + tmp / "none/none.hdr" + ": No such file or directory"},
      // North edge south of the tile: the window's selection is inverted.
      {{"--grid", output, "--north", "45", kTile}, "Range check error"},
      // North edge on the tile's southern edge: the window starts past the last row.
      {{"--grid", output, "--north", "49.4375", "--south", "49.4375", kTile},
       "The selected window lies beyond the tile: it holds no sample"},
  };
  for (const Refusal& r : refusals) {
    test::WriteFile(output, "earlier contents");
    const test::ToolRun run = test::RunTool(kTool, r.args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(r.args);
    EXPECT_EQ(run.err, "orolith-convert: " + r.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(test::ReadFile(output) == "earlier contents");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);  // keep.txt
}

// The preview's outline, for windows typed on sample positions and between
// them, at the tile's own size, enlarged and reduced: every pixel in the
// selection's colour lies on the pixel rows and columns of the edges, and
// every pixel there has it.
TEST_F(ConvertTool, PreviewOutlineLiesOnThePixelsOfItsEdges) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kTile), h);
  ASSERT_EQ(h.NumCol, 95);
  ASSERT_EQ(h.NumRow, 90);
  auto lat = [&](int r) { return FormatGeneral(RowLatitude(h, r), '.'); };
  auto lon = [&](int k) { return FormatGeneral(ColumnLongitude(h, k), '.'); };
  struct Window {
    std::string north, south, west, east;
  };
  const Window windows[] = {
      {"", "", "", ""},                           // the whole tile
      {lat(41), lat(44), lon(31), lon(35)},       // rows 41..43, columns 31..34
      {lat(1), lat(2), lon(95), ""},              // one row, the last column
      {"50.1", "49.6", "5.9", "6.3"},             // edges between sample positions
  };
  for (int size : {95, 190, 60}) {
    for (const Window& w : windows) {
      SCOPED_TRACE("size " + std::to_string(size) + ", window " + w.north + " " + w.south + " " + w.west + " " + w.east);
      const std::string png = tmp / "preview.png";
      std::vector<std::string> args = EdgeArguments({w.north, w.south, w.west, w.east});
      args.insert(args.end(), {"--preview", png, "--size", std::to_string(size), kTile});
      const test::ToolRun run = test::RunTool(kTool, args);
      ASSERT_EQ(run.status, 0) << run.err;
      const QImage image(QString::fromStdString(png));
      ASSERT_FALSE(image.isNull());
      // The longer side is size pixels, the other scaled alike.
      const int width = size, height = static_cast<int>(std::lround(90.0 * size / 95));
      ASSERT_EQ(image.width(), width);
      ASSERT_EQ(image.height(), height);
      EXPECT_EQ(run.out, "preview " + std::to_string(width) + " x " + std::to_string(height) + " pixels\n");

      // An edge's offset from the tile's north-west corner, in samples, and
      // the pixel that holds it (northern and western edges) or lies just
      // before it (southern and eastern).
      auto offset = [](const std::string& typed, double origin, double step, double sign, double whole) {
        if (typed.empty()) return whole;
        // The edge as the tool holds it: a 32-bit float.
        const long double q = (static_cast<float>(std::stold(typed)) - static_cast<long double>(origin)) * sign / step;
        const long double r = std::nearbyintl(q);
        return static_cast<double>(std::fabs(q - r) < 0.01L ? r : q);
      };
      const double sx = static_cast<double>(width) / 95, sy = static_cast<double>(height) / 90;
      const int left = static_cast<int>(std::floor(offset(w.west, h.UpperLeftLon, h.StepLon, 1, 0) * sx + 1e-9));
      const int right = static_cast<int>(std::ceil(offset(w.east, h.UpperLeftLon, h.StepLon, 1, 95) * sx - 1e-9)) - 1;
      const int top = static_cast<int>(std::floor(offset(w.north, h.UpperLeftLat, h.StepLat, -1, 0) * sy + 1e-9));
      const int bottom = static_cast<int>(std::ceil(offset(w.south, h.UpperLeftLat, h.StepLat, -1, 90) * sy - 1e-9)) - 1;
      ASSERT_LE(left, right);
      ASSERT_LE(top, bottom);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const bool onOutline = (x >= left && x <= right && (y == top || y == bottom)) ||
                                 (y >= top && y <= bottom && (x == left || x == right));
          const bool magenta = image.pixel(x, y) == qRgb(255, 0, 255);
          if (onOutline != magenta && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(ConvertTool, PreviewAndGridInOneRun) {
  const std::string png = tmp / "both.png", grid = tmp / "both.grd";
  const test::ToolRun run = test::RunTool(
      kTool, {"--north", "50", "--south", "49.9", "--west", "6", "--east", "6.1", "--preview", png, "--grid", grid, kTile});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("preview 1024 x 970 pixels\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(" rows, heights "), std::string::npos);
  EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(1024, 970));
  EXPECT_GT(std::filesystem::file_size(grid), 56u);
}

QJsonObject GdalInfo(const std::string& path) {
  return QJsonDocument::fromJson(
             QByteArray::fromStdString(test::RunGdal("gdalinfo", {"-json", QString::fromStdString(path)})))
      .object();
}

// The format follows the extension, or --format in any case; the whole tile
// as a GeoTIFF is what gdalinfo shows of it.
TEST(ConvertToolRaster, FormatByExtensionOrName) {
  test::TempDir tmp;
  const struct {
    std::string file;
    std::vector<std::string> extra;
    std::string driver;
    std::string layout;  // a cloud-optimised GeoTIFF reads as a GeoTIFF that says so
  } cases[] = {
      {"lux.tif", {}, "GTiff", ""},
      {"lux.TIFF", {}, "GTiff", ""},
      {"lux.asc", {}, "AAIGrid", ""},
      {"lux.nc", {}, "netCDF", ""},
      {"lux.grd", {"--format", "GS7BG"}, "GS7BG", ""},
      {"cog.tif", {"--format", "cog", "--co", "BLOCKSIZE=128"}, "COG", "COG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = tmp / c.file;
    std::vector<std::string> args = {"--raster", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(kTile);
    const test::ToolRun run = test::RunTool(kTool, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "95 columns x 90 rows, " + c.driver + "\n");
    const QJsonObject info = GdalInfo(out);
    EXPECT_EQ(info["driverShortName"].toString().toStdString(), c.layout.empty() ? c.driver : "GTiff");
    EXPECT_EQ(info["metadata"]["IMAGE_STRUCTURE"]["LAYOUT"].toString().toStdString(), c.layout);
  }

  const QJsonObject info = GdalInfo(tmp / "lux.tif");
  EXPECT_EQ(info["size"].toArray(), (QJsonArray{95, 90}));
  const QJsonObject band = info["bands"].toArray()[0].toObject();
  EXPECT_EQ(band["type"].toString(), "Int16");
  EXPECT_EQ(band["noDataValue"].toDouble(), -9999);
  EXPECT_EQ(info["stac"].toObject()["proj:epsg"].toInt(), 4326);
  // Every pixel centre on its sample: the first one's, and the steps.
  const QJsonArray t = info["geoTransform"].toArray();
  EXPECT_NEAR(t[0].toDouble() + t[1].toDouble() / 2, test::kSampleTileWest, 1e-9);
  EXPECT_NEAR(t[3].toDouble() + t[5].toDouble() / 2, test::kSampleTileNorth, 1e-9);
  EXPECT_NEAR(t[1].toDouble(), test::kArcSeconds30, 1e-12);
  EXPECT_NEAR(t[5].toDouble(), -test::kArcSeconds30, 1e-12);
}

TEST(ConvertToolRaster, FormatsListsTheWritableOnes) {
  const test::ToolRun run = test::RunTool(kTool, {"--formats"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* line : {"\nGTiff GeoTIFF\n", "\nCOG ", "\nAAIGrid ", "\nGS7BG ", "\nnetCDF "})
    EXPECT_NE(("\n" + run.out).find(line), std::string::npos) << line;
  EXPECT_EQ(("\n" + run.out).find("\nAIG "), std::string::npos);  // GDAL only reads it
}

TEST(ConvertToolRaster, RefusedOptionLeavesTheEarlierFile) {
  test::TempDir tmp;
  const std::string out = tmp / "keep.tif";
  test::WriteFile(out, "earlier contents");
  const test::ToolRun run = test::RunTool(kTool, {"--raster", out, "--co", "NO_SUCH_OPTION=1", kTile});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("orolith-convert: Can not write " + out + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("NO_SUCH_OPTION"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(test::ReadFile(out), "earlier contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
}

// The plain tool starts without GDAL and Qt's image code, the grid and text
// conversions' time being mostly start-up otherwise, and hands what needs
// them over with the command line untouched: the helper here, beside a copy
// of the tool, says what it was given.
TEST(ConvertToolHandOff, PlainToolLinksNoGdalAndHandsOverEveryWord) {
  const test::ToolRun linked = test::RunTool("readelf", {"-d", kTool});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_NE(linked.out.find("libQt6Core"), std::string::npos) << linked.out;  // the locale: read truly
  EXPECT_EQ(linked.out.find("libgdal"), std::string::npos) << linked.out;
  EXPECT_EQ(linked.out.find("libQt6Gui"), std::string::npos) << linked.out;

  test::TempDir tmp;
  const std::string tool = tmp / "orolith-convert";
  std::filesystem::copy_file(kTool, tool);
  const std::vector<std::string> asked[] = {
      {"--raster", "a b.tif", "--co", "X=1 2", "--west", "6", "--quiet", kTile},
      {"--formats"},
      {"--preview", "p.png", "--", "-tile"},
  };
  for (const std::vector<std::string>& args : asked) {
    const test::ToolRun missing = test::RunTool(tool, args);
    EXPECT_EQ(missing.status, 1);
    const std::string looked = tmp / "orolith-convert-gdal" + ", " + tmp / "../libexec/orolith/orolith-convert-gdal";
    EXPECT_EQ(missing.err,
              "orolith-convert: can not start orolith-convert-gdal (" + looked + "): No such file or directory\n");
  }
  // A grid conversion is the plain tool's own, a refused line its own to refuse.
  const test::ToolRun grid = test::RunTool(tool, {"--quiet", "--grid", tmp / "own.grd", kTile});
  EXPECT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(test::RunTool(tool, {"--raster", "x.tif", "--grid", "y.grd", kTile}).status, 2);

  test::WriteFile(tmp / "orolith-convert-gdal", "#!/bin/sh\nfor word in \"$@\"; do printf '[%s]' \"$word\"; done\n");
  std::filesystem::permissions(tmp / "orolith-convert-gdal", std::filesystem::perms::owner_all);
  for (const std::vector<std::string>& args : asked) {
    const test::ToolRun run = test::RunTool(tool, args);
    std::string expected;
    for (const std::string& word : args) expected += "[" + word + "]";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
}

// The full build is the plain one with more kinds of work, not a second
// program: every line the plain build does itself (and every line it
// refuses) gets the same status, words and file from the full build, run
// here directly.
TEST(ConvertToolBuilds, TheFullBuildDoesThePlainBuildsLinesAlike) {
  test::TempDir tmp;
  const std::string text = tmp / "out.txt", grid = tmp / "out.grd";
  const std::vector<std::string> lines[] = {
      {"--text", text, "--row-step", "3", "--col-step", "1", "--west", "6", "--north", "49°55'N", kTile},
      {"--grid", grid, "--quiet", kTile},
      {"--grid", grid, "--around", "49.45,5.75", "--size", "20km", kTile},  // cut by the tile: a message
      {"--grid", grid, "--north", "49", "--south", "50", kTile},           // inverted: refused
      {"--text", text, tmp / "no-tile"},                                    // nothing to load
      {"--text", text, "--grid", grid, kTile},                             // a line that cannot be read
      {"--grid", grid, "--row-step", "2", kTile},
      {"--version"},
  };
  for (const std::vector<std::string>& line : lines) {
    std::string shown;
    for (const std::string& word : line) shown += " " + word;
    SCOPED_TRACE(shown);
    test::ToolRun runs[2];
    std::optional<std::string> written[2];
    for (int build = 0; build < 2; ++build) {
      std::filesystem::remove(text);
      std::filesystem::remove(grid);
      runs[build] = test::RunTool(build == 0 ? kTool : kFullTool, line);
      for (const std::string& out : {text, grid})
        if (std::filesystem::exists(out)) written[build] = test::ReadFile(out);
    }
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_TRUE(written[1] == written[0]);  // (not printed: binary or long)
  }
}

}  // namespace
}  // namespace orolith
