// A study area's outline as the window: the samples kept in every output
// are those gdalwarp keeps with the same cutline on the same lattice, for
// both touching rules and any vector format or coordinate system; an
// outline across the 180th meridian is one area; bad outlines are refused
// naming their file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Outline.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/OutlineFile.h"
#include "conversion/gdal/RasterSink.h"
#include "platform/Errors.h"
#include "sources/TileHeader.h"
#include "tests/conversion/gdal/GdalPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

using test::Raster;
using test::TempDir;
using test::WriteFile;

const std::string kLux = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

std::shared_ptr<const TileSet> Lux() {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kLux), h);
  return TileSet::SingleTile(h, TileSamplePath(kLux));
}

std::string FeatureCollection(const std::string& geometries) {
  std::string features;
  std::istringstream in(geometries);
  for (std::string g; std::getline(in, g);)
    if (!g.empty())
      features += std::string(features.empty() ? "" : ",") + R"({"type":"Feature","properties":{},"geometry":)" + g +
                  "}";
  return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// A catchment over Luxembourg: a ragged outer ring and a lake as a hole,
// no point on a sample's position or a cell's edge.
const char kCatchment[] =
    R"({"type":"Polygon","coordinates":[[[5.9013,49.5127],[5.9871,49.4983],[6.0602,49.5391],[6.1437,49.5206],)"
    R"([6.2177,49.5672],[6.2563,49.6449],[6.2291,49.7188],[6.2519,49.8113],[6.1788,49.8702],[6.0496,49.9288],)"
    R"([5.9617,49.8841],[5.9103,49.8013],[5.9472,49.7321],[5.8856,49.6514],[5.9013,49.5127]],)"
    R"([[6.0031,49.6512],[6.1019,49.6573],[6.0962,49.7214],[6.0427,49.7402],[6.0088,49.7133],[6.0031,49.6512]]]})";

ConversionOutcome Convert(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges,
                          std::vector<StageMaker> stages, Sink& sink, bool text = false) {
  const std::atomic<bool> stop{false};
  ConversionRequest request{source, edges, std::nullopt, std::move(stages)};
  if (text) request.Steps = TextSteps{0, 0};
  return RunConversion(request, sink, nullptr, stop);
}

// The outline of file as a GeoTIFF of source.
Raster MaskedRaster(const std::shared_ptr<const TileSet>& source, const std::shared_ptr<const Outline>& outline,
                    OutlineRule rule, const std::string& out) {
  RasterSink sink({out, "GTiff", {}});
  const ConversionOutcome o =
      Convert(source, WindowOfOutline(*outline, *source).Degrees, {MaskToOutline(outline, rule)}, sink);
  EXPECT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
  return test::ReadRaster(out);
}

std::shared_ptr<const Outline> Read(const std::string& file, const TileSet& source, const std::string& layer = "") {
  std::vector<std::string> notes;
  auto outline = ReadOutline(file, layer, source, notes);
  EXPECT_TRUE(notes.empty()) << notes.front();
  return outline;
}

// gdalwarp's cutline on exactly the lattice and extent of ours.
std::vector<std::string> SameExtent(const Raster& r) {
  auto text = [](double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  return {"-te",  text(r.Gt[0]), text(r.Gt[3] + r.Height * r.Gt[5]), text(r.Gt[0] + r.Width * r.Gt[1]),
          text(r.Gt[3]), "-tr", text(r.Gt[1]), text(-r.Gt[5])};
}

void ExpectSameSamples(const Raster& ours, const Raster& peer) {
  ASSERT_EQ(ours.Width, peer.Width);
  ASSERT_EQ(ours.Height, peer.Height);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(ours.Gt[i], peer.Gt[i], 1e-9) << "geotransform " << i;
  for (int r = 0; r < ours.Height; ++r)
    for (int c = 0; c < ours.Width; ++c) {
      ASSERT_EQ(ours.IsNoData(r, c), peer.IsNoData(r, c)) << "row " << r << " column " << c;
      if (!ours.IsNoData(r, c)) {
        ASSERT_EQ(ours.At(r, c), peer.At(r, c)) << "row " << r << " column " << c;
      }
    }
}

int Kept(const Raster& r) {
  int kept = 0;
  for (int row = 0; row < r.Height; ++row)
    for (int c = 0; c < r.Width; ++c) kept += !r.IsNoData(row, c);
  return kept;
}

class CatchmentOverLux : public ::testing::TestWithParam<OutlineRule> {};

TEST_P(CatchmentOverLux, EveryOutputKeepsTheSamplesGdalwarpKeeps) {
  const OutlineRule rule = GetParam();
  const std::vector<std::string> touching =
      rule == OutlineRule::CellTouched ? std::vector<std::string>{"-wo", "CUTLINE_ALL_TOUCHED=TRUE"}
                                       : std::vector<std::string>{};
  TempDir tmp;
  const std::string file = tmp / "catchment.geojson";
  WriteFile(file, FeatureCollection(kCatchment));
  const auto lux = Lux();
  const auto outline = Read(file, *lux);
  EXPECT_EQ(outline->Name, "catchment.geojson");
  ASSERT_EQ(outline->Polygons.size(), 1u);
  EXPECT_EQ(outline->Polygons[0].Outer.size(), 14u);
  EXPECT_EQ(outline->Polygons[0].Holes.size(), 1u);

  // The window: the samples whose cells the box 5.8856 .. 6.2563 E,
  // 49.4983 .. 49.9288 N overlaps. Box column k (0-based) has its sample at
  // 5.745833 + k / 120 and its cell from half a step west of it to half a
  // step east; rows likewise from 50.1875 south.
  const OutlineWindow w = WindowOfOutline(*outline, *lux);
  EXPECT_EQ(w.Boundaries.West, 17);   // (5.8856 - 5.745833) x 120 + 0.5 = 17.27
  EXPECT_EQ(w.Boundaries.East, 62);   // 61.76, the cell it lies in taken
  EXPECT_EQ(w.Boundaries.North, 31);  // (50.1875 - 49.9288) x 120 + 0.5 = 31.54
  EXPECT_EQ(w.Boundaries.South, 84);  // 83.20
  const ConversionPlan plan = PlanConversion({lux, w.Degrees, std::nullopt, {}});
  EXPECT_EQ(plan.Grid.Rows.First, 32);
  EXPECT_EQ(plan.Grid.RowCount(), 53);
  EXPECT_EQ(plan.Grid.Cols.First, 18);
  EXPECT_EQ(plan.Grid.ColCount(), 45);

  const Raster ours = MaskedRaster(lux, outline, rule, tmp / "ours.tif");
  std::vector<std::string> args{"-s_srs", "EPSG:4326", "-cutline", file};
  args.insert(args.end(), touching.begin(), touching.end());
  std::vector<std::string> sameExtent = args;
  const std::vector<std::string> extent = SameExtent(ours);
  sameExtent.insert(sameExtent.end(), extent.begin(), extent.end());
  const Raster peer = test::Warp(kLux + "/LUX30.dem", sameExtent, tmp / "peer.tif");
  ExpectSameSamples(ours, peer);
  const int kept = Kept(ours);
  EXPECT_GT(kept, 1000);
  EXPECT_LT(kept, ours.Width * ours.Height * 3 / 4);

  // gdalwarp's own crop lies on the same lattice, inside ours, with the
  // same samples; it leaves out the rows and columns its box only partly
  // covers.
  args.push_back("-crop_to_cutline");
  const Raster crop = test::Warp(kLux + "/LUX30.dem", args, tmp / "crop.tif");
  const double dx = (crop.Gt[0] - ours.Gt[0]) / ours.Gt[1], dy = (crop.Gt[3] - ours.Gt[3]) / ours.Gt[5];
  ASSERT_NEAR(dx, std::round(dx), 1e-6);
  ASSERT_NEAR(dy, std::round(dy), 1e-6);
  const int x0 = static_cast<int>(std::round(dx)), y0 = static_cast<int>(std::round(dy));
  ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + crop.Width <= ours.Width && y0 + crop.Height <= ours.Height);
  for (int r = 0; r < crop.Height; ++r)
    for (int c = 0; c < crop.Width; ++c) {
      ASSERT_EQ(crop.IsNoData(r, c), ours.IsNoData(y0 + r, x0 + c)) << "row " << r << " column " << c;
      if (!crop.IsNoData(r, c)) {
        ASSERT_EQ(crop.At(r, c), ours.At(y0 + r, x0 + c));
      }
    }

  // The Surfer 6 grid holds the same nodes, blank where the raster has none.
  SurferGridSink grid(tmp / "ours.grd");
  ASSERT_EQ(Convert(lux, w.Degrees, {MaskToOutline(outline, rule)}, grid).Result, ConversionResult::Written);
  const Raster nodes = test::ReadRaster(tmp / "ours.grd");
  ExpectSameSamples(ours, nodes);

  // The text holds a line for every kept sample and none other.
  TextSink text(tmp / "ours.txt", '.');
  const ConversionOutcome written = Convert(lux, w.Degrees, {MaskToOutline(outline, rule)}, text, true);
  ASSERT_EQ(written.Result, ConversionResult::Written);
  EXPECT_EQ(written.Records, kept);
  std::istringstream lines(test::ReadFile(tmp / "ours.txt"));
  std::set<std::pair<int, int>> seen;
  for (std::string line; std::getline(lines, line);) {
    double lat = 0, lon = 0, z = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &lat, &lon, &z), 3) << line;
    const int c = static_cast<int>(std::floor((lon - ours.Gt[0]) / ours.Gt[1]));
    const int r = static_cast<int>(std::floor((lat - ours.Gt[3]) / ours.Gt[5]));
    ASSERT_TRUE(r >= 0 && r < ours.Height && c >= 0 && c < ours.Width) << line;
    ASSERT_FALSE(ours.IsNoData(r, c)) << line;
    EXPECT_EQ(z, ours.At(r, c)) << line;
    seen.insert({r, c});
  }
  EXPECT_EQ(static_cast<int>(seen.size()), kept);
}

INSTANTIATE_TEST_SUITE_P(Rules, CatchmentOverLux,
                         ::testing::Values(OutlineRule::CentreInside, OutlineRule::CellTouched),
                         [](const auto& info) {
                           return std::string(info.param == OutlineRule::CentreInside ? "CentreInside"
                                                                                      : "CellTouched");
                         });

// The same catchment as other formats give it, in other coordinate
// systems, and in a layer chosen by name: what gdalwarp keeps with that
// file as its cutline.
TEST(OutlineFiles, EveryFormatAndCoordinateSystemKeepsWhatGdalwarpKeeps) {
  TempDir tmp;
  const std::string geojson = tmp / "catchment.geojson";
  WriteFile(geojson, FeatureCollection(kCatchment));
  WriteFile(tmp / "roads.geojson", FeatureCollection(R"({"type":"LineString","coordinates":[[5.9,49.6],[6.2,49.7]]})"));
  test::VectorTranslate(tmp / "roads.geojson", {"-f", "GPKG", "-nln", "roads"}, tmp / "areas.gpkg");
  test::VectorTranslate(geojson, {"-update", "-t_srs", "EPSG:32632", "-nln", "basin"}, tmp / "areas.gpkg");
  test::VectorTranslate(geojson, {"-f", "LIBKML"}, tmp / "catchment.kmz");
  // Luxembourg's own grid, in metres.
  test::VectorTranslate(geojson, {"-f", "ESRI Shapefile", "-t_srs", "EPSG:2169"}, tmp / "catchment.shp");

  EXPECT_EQ(OutlineLayers(tmp / "areas.gpkg"), (std::vector<std::string>{"roads", "basin"}));

  struct Case {
    std::string file, layer, name;
  };
  const auto lux = Lux();
  for (const Case& c : {Case{tmp / "areas.gpkg", "basin", "areas.gpkg (layer basin)"},
                        Case{tmp / "catchment.kmz", "", "catchment.kmz"},
                        Case{tmp / "catchment.shp", "", "catchment.shp"}}) {
    SCOPED_TRACE(c.file);
    const auto outline = Read(c.file, *lux, c.layer);
    EXPECT_EQ(outline->Name, c.name);
    const Raster ours = MaskedRaster(lux, outline, OutlineRule::CentreInside, tmp / "ours.tif");
    std::vector<std::string> args{"-overwrite", "-s_srs", "EPSG:4326", "-cutline", c.file};
    if (!c.layer.empty()) args.insert(args.end(), {"-cl", c.layer});
    const std::vector<std::string> extent = SameExtent(ours);
    args.insert(args.end(), extent.begin(), extent.end());
    ExpectSameSamples(ours, test::Warp(kLux + "/LUX30.dem", args, tmp / "peer.tif"));
    EXPECT_GT(Kept(ours), 1000);
  }
}

// A global set of 1-degree samples (the first at 179.5 W), heights from
// their box row and column.
int GlobalHeight(int r, int c) { return 100 + r * 3 + c % 360; }

// An area across the 180th meridian, given past 180, split at it or
// jumping across it, is one area on a set round the globe: one raster whose samples run on from
// 179.5 E to 172.5 W, kept exactly as the same area moved to the Greenwich
// meridian keeps them.
TEST(OutlineAcrossTheMeridian, OneRasterWithTheSamplesOnBothSides) {
  TempDir tmp;
  bench::WriteGlobalSet(tmp / "GLOBE", 1.0, GlobalHeight);
  const std::shared_ptr<const TileSet> globe = DiscoverTileSet(tmp / "GLOBE");
  ASSERT_TRUE(globe && globe->Wraps());
  WriteFile(tmp / "past.geojson", FeatureCollection(
      R"({"type":"Polygon","coordinates":[[[172.3,-10.2],[188.3,-12.1],[186.2,10.3],[174.4,8.2],[172.3,-10.2]]]})"));
  // The same area cut at the meridian, as most files hold it, the eastern
  // part first.
  WriteFile(tmp / "split.geojson", FeatureCollection(
      R"({"type":"MultiPolygon","coordinates":[[[[-180,-11.114375],[-171.7,-12.1],[-173.8,10.3],[-180,9.1966101695],)"
      R"([-180,-11.114375]]],[[[172.3,-10.2],[180,-11.114375],[180,9.1966101695],[174.4,8.2],[172.3,-10.2]]]]})"));
  // The same ring jumping from 180 W to 180 E as it crosses.
  WriteFile(tmp / "jump.geojson", FeatureCollection(
      R"({"type":"Polygon","coordinates":[[[172.3,-10.2],[-171.7,-12.1],[-173.8,10.3],[174.4,8.2],[172.3,-10.2]]]})"));
  WriteFile(tmp / "greenwich.geojson", FeatureCollection(
      R"({"type":"Polygon","coordinates":[[[-7.7,-10.2],[8.3,-12.1],[6.2,10.3],[-5.6,8.2],[-7.7,-10.2]]]})"));

  const Raster greenwich = MaskedRaster(globe, Read(tmp / "greenwich.geojson", *globe), OutlineRule::CentreInside,
                                        tmp / "greenwich.tif");
  for (const char* name : {"past", "split", "jump"}) {
    SCOPED_TRACE(name);
    const auto outline = Read(tmp / (std::string(name) + ".geojson"), *globe);
    const Raster r = MaskedRaster(globe, outline, OutlineRule::CentreInside, tmp / (std::string(name) + ".tif"));
    ASSERT_EQ(r.Width, 17);  // 172.5 .. 188.5 E
    ASSERT_EQ(r.Height, 24);  // 10.5 N .. 12.5 S
    EXPECT_NEAR(r.Gt[0], 172, 1e-9);
    ASSERT_EQ(r.Width, greenwich.Width);
    ASSERT_EQ(r.Height, greenwich.Height);
    bool west = false, east = false;
    for (int row = 0; row < r.Height; ++row)
      for (int c = 0; c < r.Width; ++c) {
        ASSERT_EQ(r.IsNoData(row, c), greenwich.IsNoData(row, c)) << "row " << row << " column " << c;
        if (r.IsNoData(row, c)) continue;
        const double lon = r.Gt[0] + (c + 0.5) * r.Gt[1], lat = r.Gt[3] + (row + 0.5) * r.Gt[5];
        // Box column 0 is the sample at 179.5 W, row 0 the one at 89.5 N.
        const int boxCol = static_cast<int>(std::lround(lon + 179.5)) % 360;
        const int boxRow = static_cast<int>(std::lround(89.5 - lat));
        EXPECT_EQ(r.At(row, c), GlobalHeight(boxRow, boxCol)) << lat << "," << lon;
        (lon < 180 ? west : east) = true;
      }
    EXPECT_TRUE(west && east);
  }
}

// Refused with the file named and what is wrong; a ring that crosses
// itself is mended and the user told so.
TEST(OutlineFiles, BadOutlinesAreRefusedNamingTheFile) {
  TempDir tmp;
  const auto lux = Lux();
  struct Case {
    std::string name, content, layer, expected;
  };
  const Case refused[] = {
      {"lines.geojson", FeatureCollection(R"({"type":"LineString","coordinates":[[5.9,49.6],[6.2,49.7]]})"), "",
       "there is no polygon in its layer lines"},
      {"far.geojson",
       FeatureCollection(R"({"type":"Polygon","coordinates":[[[130,-20],[140,-20],[135,-10],[130,-20]]]})"), "",
       "does not meet the tile"},
      {"layers.geojson", FeatureCollection(kCatchment), "parks", "it has no layer parks (its layers: layers)"},
      {"notes.geojson", "catchment: the Alzette above Luxembourg\n", "", "Can not read the outline"},
      {"missing.geojson", "", "", "No such file or directory"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp / c.name;
    if (!c.content.empty()) WriteFile(file, c.content);
    std::vector<std::string> notes;
    try {
      ReadOutline(file, c.layer, *lux, notes);
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(file), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
  }

  // A bow tie: its two triangles are kept, the user told the ring was mended.
  const std::string bowTie = tmp / "bowtie.geojson";
  WriteFile(bowTie, FeatureCollection(
      R"({"type":"Polygon","coordinates":[[[5.9013,49.6127],[6.2371,49.8533],[6.2371,49.6127],)"
      R"([5.9013,49.8533],[5.9013,49.6127]]]})"));
  std::vector<std::string> notes;
  const auto mended = ReadOutline(bowTie, "", *lux, notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(bowTie), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("mended with GDAL's MakeValid"), std::string::npos) << notes[0];
  ASSERT_EQ(mended->Polygons.size(), 2u);
  // The triangles meet at 6.0692 E, 49.7330 N: near the top a row keeps
  // the columns at both far ends and none between them.
  const Raster r = MaskedRaster(lux, mended, OutlineRule::CentreInside, tmp / "bowtie.tif");
  EXPECT_FALSE(r.IsNoData(2, 1));
  EXPECT_FALSE(r.IsNoData(2, r.Width - 2));
  EXPECT_TRUE(r.IsNoData(2, r.Width / 4));
  EXPECT_TRUE(r.IsNoData(2, r.Width / 2));
  EXPECT_TRUE(r.IsNoData(2, 3 * r.Width / 4));
}

}  // namespace
}  // namespace orolith
