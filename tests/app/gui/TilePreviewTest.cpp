// The tile preview driven through the main window: drags set the four edges as
// typing does, typed edges move the drawn rectangle, and the preview follows
// the loaded tile and the conversions' lock.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "app/gui/DirectoryTree.h"
#include "conversion/Conversion.h"
#include "app/gui/Main.h"
#include "app/gui/ReliefLoader.h"
#include "app/gui/TilePreview.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"

namespace orolith {
namespace {

using test::kArcSeconds30;
using test::kSampleTileNorth;
using test::kSampleTileWest;
constexpr int kRows = 20;
constexpr int kCols = 30;

DemTileHeader FixtureHeader(int rows = kRows, int cols = kCols) { return test::SmallTileHeader(rows, cols); }

// Heights rising to the south-east, with a block of no-data samples.
int FixtureHeight(int r, int k) {
  if (r >= 4 && r <= 7 && k >= 20 && k <= 25) return -9999;
  return 100 + 10 * r + 5 * k;
}

// Where the north-west corner of row r and of column k lie, as a spin edit
// holds them: the decimal position rounded to a float.
float LatOfRow(int r) { return static_cast<float>(kSampleTileNorth - (r - 1) * kArcSeconds30); }
float LonOfCol(int k) { return static_cast<float>(kSampleTileWest + (k - 1) * kArcSeconds30); }

TEST(TilePreviewFixture, PositionsAreTheTilesOwn) {
  EXPECT_EQ(LatOfRow(1), 50.1875f);
  EXPECT_EQ(LatOfRow(13), 50.087501525878906f);  // 50.1875 - 12 x 0.00833333333333
  EXPECT_EQ(LonOfCol(16), 5.870833396911621f);   // 5.7458333333333 + 15 x 0.00833333333333
}

class TilePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    tile = bench::WriteTile(tmp.Path().string(), "FIX", FixtureHeader(), FixtureHeight);
    form.OpenTile(QString::fromStdString(tile));
    ASSERT_TRUE(form.TilePreview1->isEnabled());
    form.TilePreview1Click();
    preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    view = preview->View();
    preview->resize(700, 560);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
    QCoreApplication::processEvents();
  }

  // The tile is scaled uniformly to fit the image area and centred in it.
  double Scale() const {
    const QRect a = view->ImageArea();
    return std::min(static_cast<double>(a.width()) / kCols, static_cast<double>(a.height()) / kRows);
  }
  QPointF Origin() const {
    const QRect a = view->ImageArea();
    return {a.left() + (a.width() - kCols * Scale()) / 2, a.top() + (a.height() - kRows * Scale()) / 2};
  }
  // The middle of sample (r, k) on the screen, and the corner of a boundary.
  QPoint PixelOf(int r, int k) const {
    const QPointF o = Origin();
    return QPointF(o.x() + (k - 0.5) * Scale(), o.y() + (r - 0.5) * Scale()).toPoint();
  }
  QPointF Corner(int row, int col) const { return Origin() + QPointF(col * Scale(), row * Scale()); }

  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view, &e);
  }
  void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, at, button, button);
  }
  void MoveTo(QPointF from, QPointF to, Qt::MouseButton held = Qt::LeftButton) {
    for (int i = 1; i <= 4; ++i) Mouse(QEvent::MouseMove, from + (to - from) * i / 4.0, Qt::NoButton, held);
  }
  void Release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
  }
  void DragFromTo(QPointF from, QPointF to) {
    Press(from);
    MoveTo(from, to);
    Release(to);
  }

  // The window the grid conversion would write now.
  // The window's rows and columns as the grid conversion takes them.
  SelectionWindow Planned() const {
    const GridGeometry g = PlanConversion({TileSet::SingleTile(form.TileHeader, ""), form.EdgeValues(),
                                           std::nullopt, {}}).Grid;
    return {g.Rows.First, g.Rows.First + g.Rows.Count, g.Cols.First, g.Cols.First + g.Cols.Count};
  }
  std::string SpinTexts() const {
    return (form.seLat1->text() + "|" + form.seLat2->text() + "|" + form.seLon1->text() + "|" +
            form.seLon2->text()).toStdString();
  }
  // Whether the outline (two pixels wide) is drawn across column x at y.
  bool Outlined(int x, double y) const {
    const QImage shown = view->grab().toImage();
    const int row = static_cast<int>(std::lround(y));
    for (int at : {row - 1, row})
      if (shown.pixel(x, at) == QColor::fromRgb(kSelectionColour).rgb()) return true;
    return false;
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  TForm1 form;
  std::string tile;
  TilePreviewWindow* preview = nullptr;
  TilePreviewView* view = nullptr;
};

TEST_F(TilePreview, MenuOpensItBesideTheTileItFollows) {
  QMenuBar* bar = form.MainMenu1;
  const QList<QAction*> menus = bar->actions();
  ASSERT_GE(menus.size(), 4);
  EXPECT_EQ(menus[1]->text(), "&Convert");
  EXPECT_EQ(menus[2]->text(), "&View");
  EXPECT_EQ(form.TilePreview1->text(), "Tile &preview");
  EXPECT_EQ(form.TilePreview1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
  EXPECT_EQ(preview->windowTitle(), "Tile preview - FIX");
  EXPECT_TRUE(preview->isWindow());
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(view->Relief()->Header().NumRow, kRows);
  EXPECT_NEAR(view->Scale(), Scale(), 1e-9);
  EXPECT_NEAR(view->TileOrigin().x(), Origin().x(), 1e-9);
  EXPECT_NEAR(view->TileOrigin().y(), Origin().y(), 1e-9);
  // As loaded, the selection is the whole tile.
  const QRectF drawn = view->SelectionOnScreen();
  EXPECT_NEAR(drawn.left(), Origin().x(), 1e-6);
  EXPECT_NEAR(drawn.bottom(), Origin().y() + kRows * Scale(), 1e-6);

  // A new load redraws it; a failed one empties it and disables the command.
  const std::string other = bench::WriteTile(tmp.Path().string(), "WIDE", FixtureHeader(8, 40), FixtureHeight);
  form.OpenTile(QString::fromStdString(other));
  EXPECT_EQ(preview->windowTitle(), "Tile preview - WIDE");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
  EXPECT_EQ(view->Relief()->Header().NumCol, 40);
  std::filesystem::create_directories(tmp / "EMPTY");
  form.OpenTile(QString::fromStdString(tmp / "EMPTY"));
  EXPECT_FALSE(view->HasTile());
  EXPECT_FALSE(view->HasImage());
  EXPECT_EQ(preview->windowTitle(), "Tile preview");
  EXPECT_FALSE(form.TilePreview1->isEnabled());

  // Closing it changes nothing in the main window; opening it again shows
  // the tile loaded then.
  form.OpenTile(QString::fromStdString(tile));
  const std::string before = SpinTexts();
  preview->close();
  EXPECT_FALSE(view->HasTile());
  EXPECT_EQ(SpinTexts(), before);
  form.TilePreview1Click();
  EXPECT_TRUE(preview->isVisible());
  EXPECT_EQ(preview->windowTitle(), "Tile preview - FIX");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
}

TEST_F(TilePreview, DragWritesEdgesThatConvertExactlyTheDraggedSamples) {
  struct Case {
    int r1, k1, r2, k2;  // the samples under the press and the release
  } cases[] = {{3, 4, 9, 12}, {9, 12, 3, 4}, {20, 1, 1, 30}, {5, 7, 5, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.r1) + "," + std::to_string(c.k1) + " to " + std::to_string(c.r2) + "," +
                 std::to_string(c.k2));
    DragFromTo(PixelOf(c.r1, c.k1), PixelOf(c.r2, c.k2));
    const int top = std::min(c.r1, c.r2), bottom = std::max(c.r1, c.r2);
    const int left = std::min(c.k1, c.k2), right = std::max(c.k1, c.k2);
    EXPECT_EQ(form.seLat1->Value(), LatOfRow(top));
    EXPECT_EQ(form.seLat2->Value(), std::max(LatOfRow(bottom + 1), form.seLat2->MinValue()));
    EXPECT_EQ(form.seLon1->Value(), LonOfCol(left));
    EXPECT_EQ(form.seLon2->Value(), std::min(LonOfCol(right + 1), form.seLon2->MaxValue()));
    const int rows = bottom - top + 1, cols = right - left + 1;
    EXPECT_EQ(form.Label2->Caption(), "Selected: Rows " + std::to_string(rows) + " and Cols " + std::to_string(cols));
    EXPECT_EQ(form.StatusPanel(1).toStdString(), std::to_string(rows * cols) + " pt");
    const SelectionWindow w = Planned();
    EXPECT_EQ(w.FirstRow, top);
    EXPECT_EQ(w.LastRow, bottom + 1);
    EXPECT_EQ(w.FirstCol, left);
    EXPECT_EQ(w.LastCol, right + 1);
    // The rectangle now lies on the corners of those samples.
    const QRectF drawn = view->SelectionOnScreen();
    EXPECT_NEAR(drawn.left(), Corner(top - 1, left - 1).x(), 1e-6);
    EXPECT_NEAR(drawn.top(), Corner(top - 1, left - 1).y(), 1e-6);
    EXPECT_NEAR(drawn.right(), Corner(bottom, right).x(), 1e-6);
    EXPECT_NEAR(drawn.bottom(), Corner(bottom, right).y(), 1e-6);
  }
  EXPECT_TRUE(dialogs.Errors().empty());
}

// The ticks and the drag speak of places on the ground, each sample's cell
// centred on its position. A drag from 0.3 of a step north and west of
// sample (4, 5) to 0.3 of a step south and east of sample (9, 12) presses and
// lets go within those samples' cells: it takes rows 4 to 9 and columns 5 to
// 12, and not row 3 or column 4, whose cells end 0.2 of a step short of the
// press.
TEST_F(TilePreview, TicksAndDragsPlaceEachSampleInTheMiddleOfItsCell) {
  const DemTileHeader h = FixtureHeader();
  EXPECT_NEAR(view->XOfLongitude(ColumnLongitude(h, 5)), Origin().x() + 4.5 * Scale(), 1e-6);
  EXPECT_NEAR(view->YOfLatitude(RowLatitude(h, 4)), Origin().y() + 3.5 * Scale(), 1e-6);

  const double step = kArcSeconds30;
  const QPointF from(view->XOfLongitude(ColumnLongitude(h, 5) - 0.3 * step),
                     view->YOfLatitude(RowLatitude(h, 4) + 0.3 * step));
  const QPointF to(view->XOfLongitude(ColumnLongitude(h, 12) + 0.3 * step),
                   view->YOfLatitude(RowLatitude(h, 9) - 0.3 * step));
  DragFromTo(from, to);
  const SelectionWindow w = Planned();
  EXPECT_EQ(w.FirstRow, 4);
  EXPECT_EQ(w.LastRow, 10);
  EXPECT_EQ(w.FirstCol, 5);
  EXPECT_EQ(w.LastCol, 13);

  // The ticks stand where their longitudes and latitudes lie: on round
  // numbers, which lie 1/3 and 2/3 of a step from the positions of this
  // tile's samples (at 5.745833 + k / 120 and 50.1875 - k / 120).
  const QImage shown = view->grab().toImage();
  const QRgb ink = view->palette().color(QPalette::WindowText).rgb();
  const double degreesPerPixel = step / Scale();
  auto onRoundNumber = [&](double degrees) {
    return std::fabs(degrees * 100 - std::round(degrees * 100)) * 0.01 <= degreesPerPixel;
  };
  int ticks = 0;
  const int above = static_cast<int>(std::floor(Origin().y())) - 3;
  for (int x = static_cast<int>(Origin().x()); x < static_cast<int>(Origin().x() + kCols * Scale()); ++x) {
    if (shown.pixel(x, above) != ink) continue;
    ++ticks;
    const double lon = h.UpperLeftLon + ((x - Origin().x()) / Scale() - 0.5) * step;
    EXPECT_TRUE(onRoundNumber(lon)) << "a longitude tick at " << lon;
  }
  const int beside = static_cast<int>(std::floor(Origin().x())) - 3;
  for (int y = static_cast<int>(Origin().y()); y < static_cast<int>(Origin().y() + kRows * Scale()); ++y) {
    if (shown.pixel(beside, y) != ink) continue;
    ++ticks;
    const double lat = h.UpperLeftLat - ((y - Origin().y()) / Scale() - 0.5) * step;
    EXPECT_TRUE(onRoundNumber(lat)) << "a latitude tick at " << lat;
  }
  EXPECT_GE(ticks, 4);
}

TEST_F(TilePreview, DragBeyondTheTileIsHeldToItsEdges) {
  const QPoint outside(view->width() + 40, view->height() + 40);
  DragFromTo(PixelOf(15, 25), outside);
  const SelectionWindow w = Planned();
  EXPECT_EQ(w.FirstRow, 15);
  EXPECT_EQ(w.LastRow, kRows + 1);
  EXPECT_EQ(w.FirstCol, 25);
  EXPECT_EQ(w.LastCol, kCols + 1);
  EXPECT_EQ(form.seLat2->Value(), form.seLat2->MinValue());
  EXPECT_EQ(form.seLon2->Value(), form.seLon2->MaxValue());
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 6 and Cols 6");

  DragFromTo(PixelOf(3, 3), QPoint(-30, -30));
  EXPECT_EQ(Planned().FirstRow, 1);
  EXPECT_EQ(Planned().FirstCol, 1);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 3 and Cols 3");
}

TEST_F(TilePreview, DraggingAnEdgeOrACornerMovesJustThoseEdges) {
  DragFromTo(PixelOf(3, 4), PixelOf(9, 12));
  // The eastern edge, taken in the middle, to the boundary after column 15.
  const double midY = (Corner(2, 0).y() + Corner(9, 0).y()) / 2;
  const std::string north = form.seLat1->text().toStdString(), south = form.seLat2->text().toStdString();
  const std::string west = form.seLon1->text().toStdString();
  DragFromTo(QPointF(Corner(0, 12).x() + 2, midY), QPointF(Corner(0, 15).x() + 1, midY + 30));
  EXPECT_EQ(form.seLon2->Value(), LonOfCol(16));
  EXPECT_EQ(form.seLat1->text().toStdString(), north);
  EXPECT_EQ(form.seLat2->text().toStdString(), south);
  EXPECT_EQ(form.seLon1->text().toStdString(), west);
  // The north-west corner moves two edges at once.
  DragFromTo(Corner(2, 3) + QPointF(-1, 1), Corner(1, 1));
  const SelectionWindow w = Planned();
  EXPECT_EQ(w.FirstRow, 2);
  EXPECT_EQ(w.FirstCol, 2);
  EXPECT_EQ(w.LastRow, 10);
  EXPECT_EQ(w.LastCol, 16);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 8 and Cols 14");
}

TEST_F(TilePreview, TypedEdgeMovesTheDrawnRectangleEvenWhenTheChangeFails) {
  const int middleX = PixelOf(10, 15).x();
  const double bottom = Corner(kRows, 0).y();
  EXPECT_TRUE(Outlined(middleX, bottom));
  // Typed and left, as a user does it.
  form.seLat2->setText(QString::fromStdString(FormatGeneral(LatOfRow(13), '.')));
  form.seLat2->SetValue(form.seLat2->Value());
  EXPECT_NEAR(view->SelectionOnScreen().bottom(), Corner(12, 0).y(), 1e-6);
  EXPECT_TRUE(Outlined(middleX, Corner(12, 0).y()));
  EXPECT_FALSE(Outlined(middleX, bottom));
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 12 and Cols 30");

  // A change handler that fails still leaves the rectangle where the edge is.
  form.TileHeader.StepLat = 0;
  form.seLat1->setFocus();
  QTest::keyClick(form.seLat1, Qt::Key_Down);
  ASSERT_EQ(dialogs.Errors(), std::vector<std::string>{"Floating point division by zero"});
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 12 and Cols 30");
  EXPECT_NEAR(view->SelectionOnScreen().top(), Corner(1, 0).y(), 1e-4);

  // Edges written by a drag meet the same handler: its error is shown and
  // the edges after the failing one are not written.
  const std::string south = form.seLat2->text().toStdString();
  DragFromTo(PixelOf(5, 5), PixelOf(8, 9));
  ASSERT_EQ(dialogs.Errors().size(), 2u);
  EXPECT_EQ(dialogs.Errors()[1], "Floating point division by zero");
  EXPECT_EQ(form.seLat1->Value(), LatOfRow(5));
  EXPECT_EQ(form.seLat2->text().toStdString(), south);
}

TEST_F(TilePreview, EscapeAndAConversionStopADrag) {
  const std::string before = SpinTexts();
  const QRectF drawn = view->SelectionOnScreen();
  Press(PixelOf(3, 3));
  MoveTo(PixelOf(3, 3), PixelOf(8, 8));
  EXPECT_TRUE(view->Dragging());
  EXPECT_NE(view->SelectionOnScreen(), drawn);  // the drag's rectangle shows
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->Dragging());
  EXPECT_EQ(view->SelectionOnScreen(), drawn);
  Release(PixelOf(8, 8));
  EXPECT_EQ(SpinTexts(), before);

  // A grid conversion locks the preview's editing from its start to its end.
  dialogs.saveAnswers.push_back(tmp / "locked.grd");
  Press(PixelOf(3, 3));
  MoveTo(PixelOf(3, 3), PixelOf(8, 8));
  form.ToGSGrid1Click();
  EXPECT_FALSE(view->Dragging());  // the drag under way is dropped
  Release(PixelOf(8, 8));
  DragFromTo(PixelOf(2, 2), PixelOf(6, 6));
  EXPECT_EQ(SpinTexts(), before);
  EXPECT_EQ(view->SelectionOnScreen(), drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 60000));
  DragFromTo(PixelOf(2, 2), PixelOf(6, 6));
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 5 and Cols 5");
}

// The sample's position in decimal degrees and in degrees, minutes and
// seconds (row 5 lies at 50.1875 - 4 x 30", column 6 at 5.7458333 + 5 x 30").
TEST_F(TilePreview, StatusLineShowsTheSampleUnderTheMouse) {
  SetDecimalSeparator(',');
  Mouse(QEvent::MouseMove, PixelOf(5, 6), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(preview->StatusLine()->text().toStdString(),
            "Latitude 50,154167 (50\u00B009'15,0\"N)   Longitude 5,787500 (5\u00B047'15,0\"E)"
            "   Row 5   Column 6   Height 180");
  Mouse(QEvent::MouseMove, PixelOf(6, 22), Qt::NoButton, Qt::NoButton);
  EXPECT_NE(preview->StatusLine()->text().indexOf("Row 6   Column 22   Height no data"), -1);
  Mouse(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(preview->StatusLine()->text(), "");
  SetDecimalSeparator('.');
}

TEST_F(TilePreview, WheelZoomsAboutTheCursorMiddleButtonPansAndFFits) {
  const double fit = view->Scale();
  const QPoint at = PixelOf(6, 9);
  QWheelEvent wheel(at, view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_GT(view->Scale(), fit * 1.9);
  // The sample under the cursor stays under it.
  const double u = (at.x() - view->TileOrigin().x()) / view->Scale();
  const double v = (at.y() - view->TileOrigin().y()) / view->Scale();
  EXPECT_EQ(static_cast<int>(u), 8);
  EXPECT_EQ(static_cast<int>(v), 5);
  // Zoomed in, every sample is a block of equal pixels: sharp, not smoothed.
  const QImage shown = view->grab().toImage();
  const double s = view->Scale();
  const QPointF corner = view->TileOrigin() + QPointF(8 * s, 5 * s);
  const QRgb sample = shown.pixel((corner + QPointF(2, 2)).toPoint());
  for (int dy = 2; dy < static_cast<int>(s) - 2; ++dy)
    for (int dx = 2; dx < static_cast<int>(s) - 2; ++dx)
      ASSERT_EQ(shown.pixel((corner + QPointF(dx, dy)).toPoint()), sample) << dx << "," << dy;

  const QPointF before = view->TileOrigin();
  const std::string edges = SpinTexts();
  Press(at, Qt::MiddleButton);
  MoveTo(at, at + QPoint(40, 25), Qt::MiddleButton);
  Release(at + QPoint(40, 25), Qt::MiddleButton);
  EXPECT_EQ(view->TileOrigin(), before + QPointF(40, 25));
  EXPECT_EQ(SpinTexts(), edges);  // panning is not a selection
  QTest::keyClick(view, Qt::Key_F);
  EXPECT_NEAR(view->Scale(), fit, 1e-9);
  EXPECT_NEAR(view->TileOrigin().x(), Origin().x(), 1e-9);
}

// Only the latest request is delivered: a load overtaken by a newer one, or
// cancelled, never reaches the window. One worker takes the requests in turn
// and its deliveries arrive in that order, so once a later request has been
// delivered, anything an earlier one sent has arrived too.
TEST(ReliefLoaderTest, DeliversOnlyTheLatestRequest) {
  test::TempDir tmp;
  const std::string a = bench::WriteTile(tmp.Path().string(), "A", FixtureHeader(40, 50), FixtureHeight);
  const std::string b = bench::WriteTile(tmp.Path().string(), "B", FixtureHeader(12, 16), FixtureHeight);
  QObject context;
  std::vector<std::int16_t> delivered;
  std::vector<std::string> errors;
  ReliefLoader loader(&context, [&](std::shared_ptr<const ReliefPyramid> relief, const std::string& error) {
    delivered.push_back(relief ? relief->Header().NumRow : 0);
    errors.push_back(error);
  });
  loader.Load(FixtureHeader(40, 50), TileSamplePath(a));
  loader.Load(FixtureHeader(12, 16), TileSamplePath(b));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.Busy(); }, 20000));
  EXPECT_EQ(delivered, std::vector<std::int16_t>{12});

  loader.Load(FixtureHeader(40, 50), TileSamplePath(a));
  loader.Cancel();
  EXPECT_FALSE(loader.Busy());
  loader.Load(FixtureHeader(12, 16), tmp / "missing.dem");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.Busy(); }, 20000));
  EXPECT_EQ(delivered, (std::vector<std::int16_t>{12, 0}));
  EXPECT_EQ(errors.back(), "Can not open file");
}

}  // namespace
}  // namespace orolith
