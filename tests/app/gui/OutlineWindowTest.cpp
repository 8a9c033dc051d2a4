// "Open outline..." and "Clear outline" on the real window: the outline's
// window written into the edges and the outline named, every conversion of
// the window cut to it as the library cuts it, the plain window back once it
// is cleared, a refused file changing nothing, the outline read again over
// the next tile, and the preview drawing its rings.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowTexts.h"
#include "app/gui/TilePreview.h"
#include "conversion/Outline.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/OutlineFile.h"
#include "conversion/gdal/RasterSink.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

using test::kSampleTileDir;

std::string Features(const std::string& geometry) {
  return R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":)" + geometry +
         "}]}";
}

// A catchment over the bundled tile: a ragged outer ring and a lake as a
// hole, no point on a sample's position.
const std::string kCatchment = Features(
    R"({"type":"Polygon","coordinates":[[[5.9013,49.5127],[5.9871,49.4983],[6.0602,49.5391],[6.1437,49.5206],)"
    R"([6.2177,49.5672],[6.2563,49.6449],[6.2291,49.7188],[6.2519,49.8113],[6.1788,49.8702],[6.0496,49.9288],)"
    R"([5.9617,49.8841],[5.9103,49.8013],[5.9472,49.7321],[5.8856,49.6514],[5.9013,49.5127]],)"
    R"([[6.0031,49.6512],[6.1019,49.6573],[6.0962,49.7214],[6.0427,49.7402],[6.0088,49.7133],[6.0031,49.6512]]]})");

std::shared_ptr<const TileSet> SourceIn(const std::string& dir) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  return TileSet::SingleTile(h, TileSamplePath(dir));
}

std::shared_ptr<const Outline> LibraryOutline(const std::string& file, const TileSet& source,
                                              const std::string& layer = "") {
  std::vector<std::string> notes;
  return ReadOutline(file, layer, source, notes);
}

// What the library writes into sink for the edges through the stages.
void WriteWithLibrary(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges,
                      std::optional<TextSteps> steps, std::vector<StageMaker> stages, Sink& sink) {
  const std::atomic<bool> stop{false};
  const ConversionOutcome o = RunConversion({source, edges, steps, std::move(stages)}, sink, nullptr, stop);
  ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
}

bool SameEdges(const Edges<float>& a, const Edges<float>& b) {
  return a.North == b.North && a.South == b.South && a.West == b.West && a.East == b.East;
}

class OutlineWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    LoadTile(kSampleTileDir);
    catchment = tmp / "catchment.geojson";
    test::WriteFile(catchment, kCatchment);
    lux = SourceIn(kSampleTileDir);
  }

  // "Open outline..." answered with file, and the layer's index when the
  // file offers a choice.
  void OpenOutline(const std::optional<std::string>& file, std::optional<std::size_t> layer = std::nullopt) {
    dialogs.openAnswers.push_back(file);
    if (layer) dialogs.choiceAnswers.push_back(layer);
    form.OpenOutline1Click();
  }
  std::string OutlineShown() const { return form.lblOutline->text().toStdString(); }

  std::string catchment;
  std::shared_ptr<const TileSet> lux;
};

TEST_F(OutlineWindow, OpeningWritesItsWindowAndNamesIt) {
  ASSERT_TRUE(form.OpenOutline1->isEnabled());
  EXPECT_FALSE(form.ClearOutline1->isEnabled());
  OpenOutline(catchment);
  EXPECT_TRUE(dialogs.Boxes().empty());
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].folderKey, "Outline");
  EXPECT_NE(dialogs.fileDialogs[0].filter.find("*.geojson"), std::string::npos);
  EXPECT_TRUE(dialogs.choicesOffered.empty());  // one layer: nothing to choose

  // The edges are the library's window to the last bit, not a decimal
  // rounding of it, and select its rows and columns.
  const auto window = WindowOfOutline(*LibraryOutline(catchment, *lux), *lux);
  EXPECT_TRUE(SameEdges(form.EdgeValues(), window.Degrees));
  const std::int64_t rows = window.Boundaries.South - window.Boundaries.North;
  const std::int64_t cols = window.Boundaries.East - window.Boundaries.West;
  EXPECT_EQ(form.Label2->Caption(), SelectionText(static_cast<std::int32_t>(rows), static_cast<std::int32_t>(cols)));
  EXPECT_EQ(OutlineShown(), "Outline: catchment.geojson");
  EXPECT_NE(form.lblOutline->toolTip().toStdString().find(catchment), std::string::npos);
  ASSERT_TRUE(form.CurrentOutline());
  EXPECT_TRUE(form.ClearOutline1->isEnabled());

  // An outline past the tile on every side: the edits, held to the tile,
  // take the tile's own edges as a load sets them (the eastern one the float
  // below the window's), which select the same samples.
  const std::string wide = tmp / "wide.geojson";
  test::WriteFile(wide, Features(R"({"type":"Polygon","coordinates":[[[5,49],[7,49],[7,51],[5,51],[5,49]]]})"));
  OpenOutline(wide);
  EXPECT_TRUE(dialogs.Boxes().empty());
  EXPECT_TRUE(SameEdges(form.EdgeValues(), EdgesForTile(lux->Box(), false).Values()));
  EXPECT_EQ(form.StatusPanel(1), "8550 pt");
  const std::string grid = tmp / "wide.grd", lib = tmp / "lib.grd";
  ASSERT_TRUE(ConvertToGrid(grid));
  const auto outline = LibraryOutline(wide, *lux);
  SurferGridSink sink(lib);
  WriteWithLibrary(lux, WindowOfOutline(*outline, *lux).Degrees, std::nullopt,
                   {MaskToOutline(outline, OutlineRule::CentreInside)}, sink);
  EXPECT_EQ(test::ReadFile(grid), test::ReadFile(lib));
}

TEST_F(OutlineWindow, ALayerIsChosenWhenTheFileHasSeveral) {
  const std::string roads = tmp / "roads.geojson", areas = tmp / "areas.gpkg";
  test::WriteFile(roads, Features(R"({"type":"LineString","coordinates":[[5.9,49.6],[6.2,49.8]]})"));
  test::RunGdal("ogr2ogr", {"-f", "GPKG", "-nln", "roads", QString::fromStdString(areas), QString::fromStdString(roads)});
  test::RunGdal("ogr2ogr",
                {"-update", "-nln", "basin", QString::fromStdString(areas), QString::fromStdString(catchment)});

  // Cancelled, the choice leaves the window as it was.
  const Edges<float> before = form.EdgeValues();
  OpenOutline(areas);
  ASSERT_EQ(dialogs.choicesOffered.size(), 1u);
  EXPECT_EQ(dialogs.choicesOffered[0], (std::vector<std::string>{"roads", "basin"}));
  EXPECT_FALSE(form.CurrentOutline());
  EXPECT_TRUE(SameEdges(form.EdgeValues(), before));

  OpenOutline(areas, 1);
  EXPECT_TRUE(dialogs.Boxes().empty());
  ASSERT_TRUE(form.CurrentOutline());
  EXPECT_EQ(form.CurrentOutline()->Name, "areas.gpkg (layer basin)");
  EXPECT_EQ(OutlineShown(), "Outline: areas.gpkg (layer basin)");
  EXPECT_TRUE(SameEdges(form.EdgeValues(), WindowOfOutline(*LibraryOutline(catchment, *lux), *lux).Degrees));
}

TEST_F(OutlineWindow, EveryConversionIsCutAsTheLibraryCutsIt) {
  OpenOutline(catchment);
  ASSERT_TRUE(form.CurrentOutline());
  const Edges<float> edges = form.EdgeValues();
  const std::vector<StageMaker> mask{MaskToOutline(LibraryOutline(catchment, *lux), OutlineRule::CentreInside)};

  const std::string text = tmp / "w.txt", grid = tmp / "w.grd", raster = tmp / "w.tif";
  ConvertToText(text);
  ASSERT_TRUE(ConvertToGrid(grid));
  ASSERT_TRUE(ConvertToRaster(raster, 0));
  EXPECT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();

  const std::string libText = tmp / "lib.txt", libGrid = tmp / "lib.grd", libRaster = tmp / "lib.tif";
  const std::string plainText = tmp / "plain.txt", plainGrid = tmp / "plain.grd";
  {
    TextSink sink(libText);
    WriteWithLibrary(lux, edges, TextSteps{1, 1}, mask, sink);
  }
  {
    SurferGridSink sink(libGrid);
    WriteWithLibrary(lux, edges, std::nullopt, mask, sink);
  }
  {
    RasterSink sink({libRaster, "GTiff", {}});
    WriteWithLibrary(lux, edges, std::nullopt, mask, sink);
  }
  {
    TextSink sink(plainText);
    WriteWithLibrary(lux, edges, TextSteps{1, 1}, {}, sink);
  }
  {
    SurferGridSink sink(plainGrid);
    WriteWithLibrary(lux, edges, std::nullopt, {}, sink);
  }
  EXPECT_EQ(test::ReadFile(text), test::ReadFile(libText));
  EXPECT_EQ(test::ReadFile(grid), test::ReadFile(libGrid));
  EXPECT_EQ(test::ReadFile(raster), test::ReadFile(libRaster));
  // The outline left out samples the box holds (the lake among them).
  EXPECT_LT(test::ReadFile(text).size(), test::ReadFile(plainText).size() * 3 / 4);
  EXPECT_NE(test::ReadFile(grid), test::ReadFile(plainGrid));
}

TEST_F(OutlineWindow, ClearingGivesThePlainWindowBack) {
  OpenOutline(catchment);
  ASSERT_TRUE(form.CurrentOutline());
  const Edges<float> edges = form.EdgeValues();
  test::TriggerFromEventLoop(form.ClearOutline1);
  EXPECT_FALSE(form.CurrentOutline());
  EXPECT_EQ(OutlineShown(), "");
  EXPECT_FALSE(form.ClearOutline1->isEnabled());
  EXPECT_TRUE(form.OpenOutline1->isEnabled());
  // The edges stay where the outline put them; its mask goes.
  EXPECT_TRUE(SameEdges(form.EdgeValues(), edges));
  const std::string grid = tmp / "w.grd", plain = tmp / "plain.grd";
  ASSERT_TRUE(ConvertToGrid(grid));
  SurferGridSink sink(plain);
  WriteWithLibrary(lux, edges, std::nullopt, {}, sink);
  EXPECT_EQ(test::ReadFile(grid), test::ReadFile(plain));
  EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(OutlineWindow, ARefusedFileLeavesTheWindowAsItWas) {
  OpenOutline(catchment);
  const std::shared_ptr<const Outline> held = form.CurrentOutline();
  ASSERT_TRUE(held);
  // Edges of the user's own after the outline's: a refusal keeps them too.
  form.seLat2->SetValue(49.6f);
  const Edges<float> edges = form.EdgeValues();
  const std::string shown = OutlineShown();

  const struct {
    const char* name;
    std::string content;
    const char* why;
  } cases[] = {
      {"notes.txt", "not an outline at all\n", ""},
      {"lines.geojson", Features(R"({"type":"LineString","coordinates":[[5.9,49.6],[6.2,49.8]]})"), "polygon"},
      {"faraway.geojson",
       Features(R"({"type":"Polygon","coordinates":[[[20,10],[21,10],[21,11],[20,11],[20,10]]]})"), ""},
  };
  std::size_t errors = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = tmp / c.name;
    test::WriteFile(file, c.content);
    OpenOutline(file);
    ASSERT_EQ(dialogs.Errors().size(), ++errors);
    EXPECT_NE(dialogs.Errors().back().find(file), std::string::npos) << dialogs.Errors().back();
    EXPECT_NE(dialogs.Errors().back().find(c.why), std::string::npos) << dialogs.Errors().back();
    EXPECT_EQ(form.CurrentOutline(), held);
    EXPECT_TRUE(SameEdges(form.EdgeValues(), edges));
    EXPECT_EQ(OutlineShown(), shown);
  }
  // Cancelled, the dialog says nothing either.
  OpenOutline(std::nullopt);
  EXPECT_EQ(dialogs.Boxes().size(), errors);
  EXPECT_EQ(form.CurrentOutline(), held);
}

TEST_F(OutlineWindow, AMendedRingIsSaidInAWarning) {
  // A bow tie: its two halves cross at 6.05, 49.7.
  const std::string bowTie = tmp / "bowtie.geojson";
  test::WriteFile(bowTie, Features(R"({"type":"Polygon","coordinates":[[[5.95,49.6],[6.15,49.8],[6.15,49.6],)"
                                   R"([5.95,49.8],[5.95,49.6]]]})"));
  OpenOutline(bowTie);
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, "warning");
  EXPECT_NE(dialogs.Boxes()[0].text.find(bowTie), std::string::npos) << dialogs.Boxes()[0].text;
  ASSERT_TRUE(form.CurrentOutline());
  EXPECT_EQ(OutlineShown(), "Outline: bowtie.geojson");
}

TEST_F(OutlineWindow, ReadAgainOverEachTileLoaded) {
  OpenOutline(catchment);
  ASSERT_TRUE(form.CurrentOutline());
  // A tile on another lattice, over the outline's northern part.
  const std::string east = bench::WriteTile(tmp.Path().string(), "EAST",
                                            test::TileHeaderOf(40, 50, 49.95, 5.98, 0.005, 0.005),
                                            [](int r, int k) { return 200 + r + k; });
  LoadTile(east);
  ASSERT_TRUE(TileShown());
  const auto other = SourceIn(east);
  ASSERT_TRUE(form.CurrentOutline());
  EXPECT_TRUE(SameEdges(form.EdgeValues(), WindowOfOutline(*LibraryOutline(catchment, *other), *other).Degrees));
  EXPECT_EQ(OutlineShown(), "Outline: catchment.geojson");
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A conversion there is cut on that tile's lattice.
  const std::string grid = tmp / "east.grd", lib = tmp / "lib.grd";
  ASSERT_TRUE(ConvertToGrid(grid));
  {
    SurferGridSink sink(lib);
    WriteWithLibrary(other, form.EdgeValues(), std::nullopt,
                     {MaskToOutline(LibraryOutline(catchment, *other), OutlineRule::CentreInside)}, sink);
  }
  EXPECT_EQ(test::ReadFile(grid), test::ReadFile(lib));

  // A tile the outline does not meet loads; the outline goes, and says why.
  const std::string far = bench::WriteTile(tmp.Path().string(), "FAR", test::TileHeaderOf(20, 20, 10, 20, 0.01, 0.01),
                                           [](int, int) { return 5; });
  const std::size_t before = dialogs.Boxes().size();
  LoadTile(far);
  EXPECT_TRUE(TileShown());
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_NE(dialogs.Errors()[0].find(catchment), std::string::npos) << dialogs.Errors()[0];
  EXPECT_EQ(dialogs.Boxes().size(), before + 1);
  EXPECT_FALSE(form.CurrentOutline());
  EXPECT_EQ(OutlineShown(), "");
  EXPECT_FALSE(form.ClearOutline1->isEnabled());
  const DemTileHeader& h = form.TileHeader;
  EXPECT_EQ(form.Label2->Caption(), SelectionText(h.NumRow, h.NumCol));

  // A directory without a tile takes the outline with the tile.
  LoadTile(kSampleTileDir);
  OpenOutline(catchment);
  ASSERT_TRUE(form.CurrentOutline());
  // (Not tmp itself: its tiles, on lattices of different spacing, load as a
  // set.)
  const std::string empty = tmp / "EMPTY";
  std::filesystem::create_directories(empty);
  LoadTile(empty);
  EXPECT_FALSE(TileShown());
  EXPECT_FALSE(form.CurrentOutline());
  EXPECT_FALSE(form.OpenOutline1->isEnabled());
}

// Whether a pixel of the outline's colour lies within a pixel of at.
bool OutlineNear(const QImage& shown, QPointF at) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      const QPoint p = at.toPoint() + QPoint(dx, dy);
      if (shown.rect().contains(p) && shown.pixel(p) == QColor::fromRgb(kOutlineColour).rgb()) return true;
    }
  return false;
}

int OutlinePixels(const QImage& shown) {
  int count = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) == QColor::fromRgb(kOutlineColour).rgb();
  return count;
}

// Points along every ring of the outline, a tenth of each side apart.
std::vector<OutlinePoint> AlongRings(const Outline& outline) {
  std::vector<OutlinePoint> points;
  auto along = [&](const OutlineRing& ring) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const OutlinePoint& a = ring[i];
      const OutlinePoint& b = ring[(i + 1) % ring.size()];
      for (int t = 1; t < 10; ++t)
        points.push_back({a.Lon + (b.Lon - a.Lon) * t / 10, a.Lat + (b.Lat - a.Lat) * t / 10});
    }
  };
  for (const OutlinePolygon& p : outline.Polygons) {
    along(p.Outer);
    for (const OutlineRing& hole : p.Holes) along(hole);
  }
  return points;
}

TEST_F(OutlineWindow, ThePreviewDrawsTheRingsOverTheRelief) {
  OpenOutline(catchment);
  ASSERT_TRUE(form.CurrentOutline());
  // Opened after the outline, the preview shows it.
  form.TilePreview1Click();
  TilePreviewView* view = form.Preview()->View();
  form.Preview()->resize(700, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
  QCoreApplication::processEvents();

  const QImage shown = view->grab().toImage();
  const std::vector<OutlinePoint> points = AlongRings(*form.CurrentOutline());
  ASSERT_GT(points.size(), 100u);
  for (const OutlinePoint& p : points) {
    // The sample whose position is p is drawn over u = k - 1 .. k: p lies
    // in the middle of that square.
    const double u = (p.Lon - form.TileHeader.UpperLeftLon) / form.TileHeader.StepLon + 0.5;
    const double v = (form.TileHeader.UpperLeftLat - p.Lat) / form.TileHeader.StepLat + 0.5;
    const QPointF at = view->TileOrigin() + QPointF(u, v) * view->Scale();
    EXPECT_EQ(QPointF(view->XOfLongitude(p.Lon), view->YOfLatitude(p.Lat)), at);
    EXPECT_TRUE(OutlineNear(shown, at)) << p.Lon << ", " << p.Lat;
  }
  // Inside the catchment, between its shore and the lake, nothing is drawn.
  const QPointF inside(view->XOfLongitude(6.15), view->YOfLatitude(49.62));
  for (int dx = -3; dx <= 3; ++dx) EXPECT_NE(shown.pixel(inside.toPoint() + QPoint(dx, 0)), QColor::fromRgb(kOutlineColour).rgb());

  form.ClearOutline1Click();
  QCoreApplication::processEvents();
  EXPECT_EQ(OutlinePixels(view->grab().toImage()), 0);
  // Opened with the preview shown, the outline is drawn at once.
  OpenOutline(catchment);
  QCoreApplication::processEvents();
  EXPECT_GT(OutlinePixels(view->grab().toImage()), 200);
}

// The global layout at a step of two degrees (90 x 180 samples round the
// globe) and an area across the 180th meridian, split there in its file.
TEST(OutlineWindowRoundTheGlobe, OneAreaDrawnOnBothSidesOfTheBoxsEdge) {
  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  bench::WriteGlobalSet(tmp / "WORLD", 2, [](int r, int c) { return 100 + r + c; });
  const std::string split = tmp / "pacific.geojson";
  test::WriteFile(split, Features(R"({"type":"MultiPolygon","coordinates":[)"
                                  R"([[[170.5,10.5],[180,10.5],[180,30.5],[170.5,30.5],[170.5,10.5]]],)"
                                  R"([[[-180,10.5],[-169.5,10.5],[-169.5,30.5],[-180,30.5],[-180,10.5]]]]})"));
  TForm1 form;
  test::LoadTile(form, tmp / "WORLD");
  ASSERT_TRUE(form.LoadedSet() && form.LoadedSet()->Wraps());
  form.TilePreview1Click();
  TilePreviewView* view = form.Preview()->View();
  form.Preview()->resize(900, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));

  dialogs.openAnswers.push_back(split);
  form.OpenOutline1Click();
  ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
  ASSERT_TRUE(form.CurrentOutline());
  // One window across the meridian, its east edge past 180.
  const Edges<float> e = form.EdgeValues();
  EXPECT_LT(e.West, 180);
  EXPECT_GT(e.East, 180);
  QCoreApplication::processEvents();

  // The north side of the area, at 175 E and at 175 W (185 E a turn on,
  // drawn on the box's west side).
  const QImage shown = view->grab().toImage();
  const QPointF west(view->XOfLongitude(175), view->YOfLatitude(30.5));
  const QPointF eastPastTheEdge(view->XOfLongitude(185), view->YOfLatitude(30.5));
  const double turn = 180 * view->Scale();
  EXPECT_TRUE(OutlineNear(shown, west));
  EXPECT_GT(eastPastTheEdge.x(), view->TileOrigin().x() + turn);
  EXPECT_TRUE(OutlineNear(shown, eastPastTheEdge - QPointF(turn, 0)));
}

}  // namespace
}  // namespace orolith
