// orolith-convert on a directory of tiles: one seamless grid that GDAL's own
// mosaic of the same tiles agrees with, and the files one tile of the same
// samples gives.
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"
#include "tests/support/qt/Gdal.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

const std::string kTool = OROLITH_CONVERT_TOOL;

// Four 30-second tiles of 2 x 2 degrees meeting at 40 N, 20 E, written as
// NAME.hdr + NAME.dem pairs; heights by the 1-based row and column of the
// 480 x 480 samples they make together.
std::vector<std::string> WriteFourTiles(const std::string& dir) {
  std::filesystem::create_directories(dir);
  constexpr double kStep = 1.0 / 120;
  std::vector<std::string> samples;
  for (const auto& [name, row, col] : {std::tuple{"N40E018", 0, 0}, std::tuple{"N40E020", 0, 240},
                                       std::tuple{"N38E018", 240, 0}, std::tuple{"N38E020", 240, 240}}) {
    const DemTileHeader h = bench::HeaderAt(240, 240, 42 - row * kStep - kStep / 2, 18 + col * kStep + kStep / 2, kStep);
    const std::string base = dir + "/" + name;
    bench::WriteTileFiles(base + ".hdr", base + ".dem", h, [row = row, col = col](int r, int k) {
      const int gr = row + r, gc = col + k;
      return (gr * 3 + gc) % 29 == 0 ? -9999 : 100 + gr * 2 - gc;
    });
    samples.push_back(base + ".dem");
  }
  return samples;
}

std::map<std::pair<long long, long long>, std::pair<std::pair<double, double>, double>> Xyz(const std::string& text) {
  std::map<std::pair<long long, long long>, std::pair<std::pair<double, double>, double>> points;
  std::istringstream in(text);
  for (double x, y, z; in >> x >> y >> z;) points[{std::llround(x * 1e6), std::llround(y * 1e6)}] = {{x, y}, z};
  return points;
}

// The Surfer 6 grid and the GeoTIFF alike: --raster reads the set as --grid
// does.
TEST(TileSetTool, GridAndRasterAcrossFourTilesAreWhatGdalsMosaicHolds) {
  test::TempDir tmp;
  const std::vector<std::string> tiles = WriteFourTiles(tmp / "SET");
  QStringList vrtArgs{"-q", QString::fromStdString(tmp / "mosaic.vrt")};
  for (const std::string& t : tiles) vrtArgs << QString::fromStdString(t);
  test::RunGdal("gdalbuildvrt", vrtArgs);
  const auto mosaic = Xyz(test::RunGdal(
      "gdal_translate", {"-q", "-of", "XYZ", "-projwin", "18.9", "41.1", "21.1", "38.9",
                         QString::fromStdString(tmp / "mosaic.vrt"), "/vsistdout/"}));

  struct Case {
    const char* option;
    const char* file;
    const char* said;     // the start of what the tool says when done
    bool blankIsSurfer;   // no-data as the Surfer blank, else as the tile's code
  };
  for (const Case& c : {Case{"--grid", "out.grd", "240 columns x 240 rows, he", true},
                        Case{"--raster", "out.tif", "240 columns x 240 rows, GTiff", false}}) {
    SCOPED_TRACE(c.option);
    const std::string out = tmp / c.file;
    const test::ToolRun run = test::RunTool(
        kTool, {c.option, out, "--north", "41", "--south", "39", "--west", "19", "--east", "21", tmp / "SET"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, std::strlen(c.said)), c.said);

    const auto grid =
        Xyz(test::RunGdal("gdal_translate", {"-q", "-of", "XYZ", QString::fromStdString(out), "/vsistdout/"}));
    ASSERT_EQ(grid.size(), 240u * 240u);
    int north = 0, east = 0, blank = 0;
    for (const auto& [key, node] : grid) {
      const auto found = mosaic.find(key);
      ASSERT_NE(found, mosaic.end()) << node.first.first << " " << node.first.second;
      EXPECT_NEAR(node.first.first, found->second.first.first, 1e-9);
      EXPECT_NEAR(node.first.second, found->second.first.second, 1e-9);
      if (found->second.second == -9999) {
        if (c.blankIsSurfer)
          EXPECT_GT(node.second, 1.7e38);
        else
          EXPECT_EQ(node.second, -9999);
        ++blank;
      } else {
        EXPECT_EQ(node.second, found->second.second);
      }
      north += node.first.second > 40;
      east += node.first.first > 20;
    }
    // Every tile gave its part: the edges select rows 120 .. 359 of the 480
    // (41.0042 N to 39.0125 N) and columns 120 .. 359 (18.9958 E to 20.9875 E):
    // an edge between two samples takes the one toward the set's north-west
    // corner.
    EXPECT_EQ(north, 121 * 240);
    EXPECT_EQ(east, 119 * 240);
    EXPECT_GT(blank, 0);
  }
}

// Through the command line as through the window: a set's files are the
// files of one tile of its samples, and its preview that tile's picture.
TEST(TileSetTool, SetConvertsAsItsTile) {
  test::TempDir tmp;
  DemTileHeader big = bench::FullSizeTileHeader();
  big.NumRow = 30;
  big.NumCol = 40;
  // The highest sample on the first row, where the preview's strided
  // overview (whose highest sample sets the colours) holds it too.
  auto height = [](int r, int k) { return r == k ? -9999 : r == 1 && k == 3 ? 2000 : r * 40 + k; };
  const std::string tile = bench::WriteTile(tmp.Path().string(), "BIG", big, height);
  bench::WriteSplitTile(tmp / "SET", big, height, {11}, {25});
  for (const std::vector<std::string>& edges :
       {std::vector<std::string>{}, {"--north", "89.9", "--south", "89.8", "--west", "-139.9", "--east", "-139.75"}}) {
    for (const char* option : {"--text", "--grid"}) {
      SCOPED_TRACE(option + std::string(" ") + (edges.empty() ? "whole" : "inner"));
      std::vector<std::string> fromSet = edges, fromTile = edges;
      fromSet.insert(fromSet.end(), {option, tmp / "set.out", tmp / "SET"});
      fromTile.insert(fromTile.end(), {option, tmp / "tile.out", tile});
      const test::ToolRun set = test::RunTool(kTool, fromSet);
      const test::ToolRun one = test::RunTool(kTool, fromTile);
      ASSERT_EQ(set.status, 0) << set.err;
      EXPECT_EQ(set.out, one.out);
      EXPECT_TRUE(test::ReadFile(tmp / "set.out") == test::ReadFile(tmp / "tile.out"));
    }
  }
  const std::vector<std::string> edges{"--north", "89.9", "--south", "89.8", "--west", "-139.9", "--east", "-139.75"};
  std::vector<std::string> fromSet = edges, fromTile = edges;
  fromSet.insert(fromSet.end(), {"--preview", tmp / "set.png", tmp / "SET"});
  fromTile.insert(fromTile.end(), {"--preview", tmp / "tile.png", tile});
  const test::ToolRun set = test::RunTool(kTool, fromSet);
  const test::ToolRun one = test::RunTool(kTool, fromTile);
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, one.out);
  EXPECT_TRUE(test::ReadFile(tmp / "set.png") == test::ReadFile(tmp / "tile.png"));
}

// The plain orolith-convert hands a raster source to its GDAL build, as it
// hands --raster: a GeoTIFF of floats without a coordinate system converts
// with its decimals, and says how it was taken; a directory with nothing
// to read names the kinds looked for.
TEST(TileSetTool, RasterFilesThroughThePlainTool) {
  test::TempDir tmp;
  const std::string tif = tmp / "heights.tif";
  test::RunGdal("gdal_create", {"-q", "-of", "GTiff", "-outsize", "2", "2", "-bands", "1", "-ot", "Float32", "-burn",
                                "312.47", "-a_ullr", "6", "50", "7", "49", QString::fromStdString(tif)});
  const test::ToolRun run = test::RunTool(kTool, {"--text", tmp / "h.txt", tif});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(tif + ": No coordinate system: taken as WGS 84"), std::string::npos) << run.out;
  EXPECT_EQ(test::ReadFile(tmp / "h.txt"), "49.75,6.25,312.47\r\n49.75,6.75,312.47\r\n49.25,6.25,312.47\r\n"
                                            "49.25,6.75,312.47\r\n");

  std::filesystem::create_directories(tmp / "NOTHING");
  test::WriteFile(tmp / "NOTHING/readme.txt", "x");
  const test::ToolRun nothing = test::RunTool(kTool, {"--grid", tmp / "n.grd", tmp / "NOTHING"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.err.find(tmp / "NOTHING" + ": holds no tile (looked for tile directories"), std::string::npos)
      << nothing.err;
  EXPECT_FALSE(std::filesystem::exists(tmp / "n.grd"));

  const test::ToolRun bogus = test::RunTool(kTool, {"--grid", tmp / "b.grd", "--resampling", "linear", tif});
  EXPECT_EQ(bogus.status, 2);
  EXPECT_NE(bogus.err.find("--resampling: \"linear\" is not nearest, bilinear, cubic or average"), std::string::npos)
      << bogus.err;

  // A resampling with nothing to resample converts, and says so.
  const test::ToolRun idle = test::RunTool(kTool, {"--grid", tmp / "i.grd", "--resampling", "cubic", tif});
  EXPECT_EQ(idle.status, 0) << idle.err;
  EXPECT_NE(idle.out.find("--resampling: " + tif + " has no tile to resample and no target grid is asked for"),
            std::string::npos)
      << idle.out;
}

}  // namespace
}  // namespace orolith
