// orolith-convert --outline and --heights-from/--heights-to: the files the
// library writes with the same outline and heights, every conversion kind;
// refusals before anything is written.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/Outline.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/HeightReference.h"
#include "conversion/gdal/OutlineFile.h"
#include "sources/TileHeader.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

// The conversion tool, at the path the build defines, and the sample tile that every run here
// converts.
const std::string kTool = OROLITH_CONVERT_TOOL;
const std::string kTile = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// A lake-shaped area in the middle of the tile, its shore crossing itself
// nowhere.
const char kLake[] =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":)"
    R"({"type":"Polygon","coordinates":[[[5.9213,49.6127],[6.1371,49.5933],[6.2017,49.7533],)"
    R"([6.0529,49.8411],[5.9672,49.7702],[5.9213,49.6127]]]}}]})";

// The library's view of the same tile the tool is given, so both sides read the same heights.
std::shared_ptr<const TileSet> Lux() {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kTile), h);
  return TileSet::SingleTile(h, TileSamplePath(kTile));
}

// The file the library writes into sink with the outline's window and the
// stages.
void WriteWithLibrary(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges,
                      std::vector<StageMaker> stages, Sink& sink, bool text) {
  // Never set, so the conversion runs to its end.
  const std::atomic<bool> stop{false};
  ConversionRequest request{source, edges, std::nullopt, std::move(stages)};
  if (text) request.Steps = TextSteps{0, 0};
  // An ASSERT in a helper returns only from the helper, so the caller goes on to compare the files
  // and reports the mismatch too.
  ASSERT_EQ(RunConversion(request, sink, nullptr, stop).Result, ConversionResult::Written);
}

TEST(ConvertToolShaping, OutlineAndHeightsGiveTheLibrarysFiles) {
  test::TempDir tmp;
  const std::string lake = tmp / "lake.geojson";
  test::WriteFile(lake, kLake);
  const auto lux = Lux();
  std::vector<std::string> notes;
  // The outline file read by the library itself, with no layer named; its window in degrees is
  // what the tool must use when given --outline.
  const auto outline = ReadOutline(lake, "", *lux, notes);
  const Edges<float> window = WindowOfOutline(*outline, *lux).Degrees;
  const HeightReference egm96{HeightSurface::Egm96, {}}, ellipsoid{HeightSurface::Ellipsoid, {}};

  struct Case {
    std::vector<std::string> options;
    std::vector<StageMaker> stages;
  };
  // The tool is given only --heights-to ellipsoid in the second case, while the library changes
  // from egm96, so the tool's heights without --heights-from must be taken as EGM96.
  const Case cases[] = {
      {{"--outline", lake}, {MaskToOutline(outline, OutlineRule::CentreInside)}},
      {{"--outline", lake, "--all-touched", "--heights-to", "ellipsoid"},
       {MaskToOutline(outline, OutlineRule::CellTouched), HeightChange(egm96, ellipsoid).Stage()}},
      {{"--heights-from", "ellipsoid", "--heights-to", "egm96", "--west", "6", "--east", "6.2"},
       {HeightChange(ellipsoid, egm96).Stage()}},
  };
  for (const Case& c : cases) {
    // Each case is run both as text and as a Surfer grid, comparing the tool's file with the
    // library's each time.
    for (const bool text : {true, false}) {
      SCOPED_TRACE(testing::PrintToString(c.options) + (text ? " text" : " grid"));
      const std::string ours = tmp / (text ? "tool.txt" : "tool.grd");
      std::vector<std::string> args{"--quiet", text ? "--text" : "--grid", ours};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(kTile);
      const test::ToolRun run = test::RunTool(kTool, args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");

      Edges<float> edges = window;
      // Relies on every outline case listing --outline first.
      if (c.options[0] != "--outline") {
        // The tile's own edges but for the two given.
        edges = EdgesForTile(lux->Box()).Values();
        edges.West = 6.0f;
        edges.East = 6.2f;
      }
      const std::string expected = tmp / (text ? "library.txt" : "library.grd");
      if (text) {
        TextSink sink(expected, '.');
        WriteWithLibrary(lux, edges, c.stages, sink, true);
      } else {
        SurferGridSink sink(expected);
        WriteWithLibrary(lux, edges, c.stages, sink, false);
      }
      const std::string written = test::ReadFile(ours);
      // More than 1000 bytes, so two empty or nearly empty files cannot pass as equal.
      EXPECT_GT(written.size(), 1000u);
      // EXPECT_TRUE of == so a mismatch does not dump both files.
      EXPECT_TRUE(written == test::ReadFile(expected));
    }
  }
}

TEST(ConvertToolShaping, RefusedBeforeAnythingIsWritten) {
  test::TempDir tmp;
  const std::string lake = tmp / "lake.geojson";
  test::WriteFile(lake, kLake);
  const std::vector<std::vector<std::string>> usage = {
      {"--grid", "a", "--outline", lake, "--north", "50", kTile},      // the outline sets the window
      {"--grid", "a", "--layer", "x", kTile},                          // a layer of no outline
      {"--grid", "a", "--all-touched", kTile},
      {"--preview", "a.png", "--outline", lake, kTile},                // nothing converted
      {"--preview", "a.png", "--heights-to", "ellipsoid", kTile},
      {"--grid", "a", "--outline", kTile},                             // no value
  };
  // Each line is refused with the usage status 2 before any file is written.
  for (const auto& args : usage) {
    const test::ToolRun run = test::RunTool(kTool, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args) << run.err;
  }

  // A geoid grid PROJ does not find: named, with where PROJ looks, and no
  // file begun.
  std::filesystem::create_directories(tmp / "proj");
  // PROJ_DATA below points PROJ at a directory holding only its database, and XDG_DATA_HOME at an
  // empty one, so the EGM2008 geoid grid is found nowhere.
  std::filesystem::create_symlink("/usr/share/proj/proj.db", tmp / "proj/proj.db");
  const std::string out = tmp / "out.tif";
  const test::ToolRun missing =
      test::RunTool(kTool, {"--quiet", "--raster", out, "--heights-from", "ellipsoid", "--heights-to", "egm2008", kTile},
                    {{"PROJ_DATA", tmp / "proj"}, {"XDG_DATA_HOME", tmp / "home"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("orolith-convert: Heights above EGM2008 need PROJ's geoid grid us_nga_egm08_25.tif", 0),
            0u)
      << missing.err;
  // The message must also say where PROJ looked.
  EXPECT_NE(missing.err.find(tmp / "proj"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  // An outline beside the tile.
  const std::string far = tmp / "far.geojson";
  // A triangle near 130 to 140 degrees east, 20 to 10 degrees south, far from the tile: exit 1, a
  // message naming the file, and no text file created.
  test::WriteFile(far, R"({"type":"Polygon","coordinates":[[[130,-20],[140,-20],[135,-10],[130,-20]]]})");
  const test::ToolRun beside = test::RunTool(kTool, {"--quiet", "--text", tmp / "a.txt", "--outline", far, kTile});
  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.err, "orolith-convert: The outline in " + far + " does not meet the tile\n");
  EXPECT_FALSE(std::filesystem::exists(tmp / "a.txt"));
}

}  // namespace
}  // namespace orolith
