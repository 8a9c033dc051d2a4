// The tile preview showing a tile set: the set drawn as the big tile holding
// its samples would be, the samples of a closer view read as it is shown,
// heights under the mouse read one by one, and a selection across the 180th
// meridian drawn and dragged in two parts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>

#include "app/gui/TilePreview.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

constexpr std::int16_t kNoData = -9999;

DemTileHeader BigHeader() {
  return test::TileHeaderOf(90, 120, 46.0041666666667, 7.00416666666667, test::kArcSeconds30, test::kArcSeconds30);
}

// Its highest sample on the first row and column, which the overview holds
// too, so that the set's colour ramp is the big tile's.
int Height(int r, int k) {
  if (r == 1 && k == 1) return 3100;
  if ((r + 2 * k) % 29 == 0) return kNoData;
  return 400 + (r * 41 + k * 83) % 1000 + 5 * k;
}

class SetPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::WriteTile(tmp.Path().string(), "BIG", BigHeader(), Height);
    bench::WriteSplitTile(tmp / "SET", BigHeader(), Height, {31, 60}, {45});
    set = DiscoverTileSet(tmp / "SET");
    ASSERT_TRUE(set);
    big = LoadReliefPyramid(BigHeader(), TileSamplePath(tmp / "BIG"));
    window.resize(700, 560);
    window.show();
  }

  // Until the image shows no chunk missing.
  bool AllRead() {
    return QTest::qWaitFor(
        [&] {
          view()->repaint();
          return view()->HasImage() && view()->MissingChunks() == 0;
        },
        20000);
  }
  // What the big tile's relief gives for the view shown now.
  RgbImage BigTilePicture() const {
    RgbImage image;
    const QColor bg = view()->palette().color(QPalette::Window);
    RenderRelief(*big, view()->CurrentView(), MakeRgb(bg.red(), bg.green(), bg.blue()), image);
    return image;
  }
  void MoveMouse(QPointF at) {
    QMouseEvent e(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
  }

  TilePreviewView* view() const { return window.View(); }

  test::TempDir tmp;
  std::shared_ptr<const TileSet> set;
  std::shared_ptr<const ReliefPyramid> big;
  TilePreviewWindow window{nullptr};
};

TEST_F(SetPreview, DrawnAsTheBigTileZoomedInFromSamplesReadAsShown) {
  window.ShowSet(set);
  EXPECT_EQ(window.windowTitle(), "Tile preview - SET");
  ASSERT_TRUE(QTest::qWaitFor([&] { return view()->HasImage(); }, 20000));
  EXPECT_EQ(view()->Relief()->Header().NumCol, 120);
  EXPECT_EQ(view()->Relief()->BaseLevel(), 1);  // the overview: every second sample

  // Fitted, several pixels a sample: drawn from the samples themselves.
  ASSERT_TRUE(AllRead());
  EXPECT_GT(view()->Scale(), 1);
  EXPECT_EQ(view()->Picture().Pixels, BigTilePicture().Pixels);

  // Zoomed about a point and panned: still the big tile's picture.
  const QPointF at = view()->TileOrigin() + QPointF(70.3 * view()->Scale(), 40.6 * view()->Scale());
  QWheelEvent wheel(at, view()->mapToGlobal(at), QPoint(), QPoint(0, 600), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(view(), &wheel);
  ASSERT_TRUE(AllRead());
  EXPECT_EQ(view()->Picture().Pixels, BigTilePicture().Pixels);
  EXPECT_GT(view()->ShownRelief()->Cache().Count(), 0u);
}

TEST_F(SetPreview, HeightUnderTheMouseIsReadWhenNotAtHand) {
  // No room for chunks: every view is drawn from the overview, and a height
  // is read sample by sample.
  TileSetRelief::Options options;
  options.CacheBytes = 0;
  window.ShowSet(set, options);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view()->HasImage(); }, 20000));
  view()->repaint();
  EXPECT_EQ(view()->MissingChunks(), 0u);
  for (const auto& [r, k] : {std::pair{6, 8}, {40, 101}, {90, 120}}) {
    SCOPED_TRACE(std::to_string(r) + "," + std::to_string(k));
    // The window may still be laid out again after its first picture (it
    // widens to its status line): the sample's place is taken anew at
    // each move.
    const auto moveOntoSample = [&, r = r, k = k] {
      const double s = view()->Scale();
      MoveMouse(view()->TileOrigin() + QPointF((k - 0.5) * s, (r - 0.5) * s));
    };
    moveOntoSample();
    const std::string where = "Row " + std::to_string(r) + "   Column " + std::to_string(k);
    EXPECT_NE(window.StatusLine()->text().toStdString().find(where), std::string::npos);
    const std::string height = Height(r, k) == kNoData ? "no data" : std::to_string(Height(r, k));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (window.StatusLine()->text().toStdString().find(where) == std::string::npos) moveOntoSample();
          return window.StatusLine()->text().toStdString().find(where + "   Height " + height) != std::string::npos;
        },
        20000))
        << window.StatusLine()->text().toStdString();
  }
}

// A tile that goes missing after the set was loaded: the picture stays, the
// status line says which file cannot be read, and it is not tried again and
// again as the mouse moves on.
TEST_F(SetPreview, TileGoneAfterLoadingIsReportedOnce) {
  TileSetRelief::Options options;
  options.CacheBytes = 0;  // every height is read on its own
  window.ShowSet(set, options);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view()->HasImage(); }, 20000));
  // The first tile in name order holds the south-east part.
  const std::string gone = set->Tiles().front().SamplePath;
  std::filesystem::remove(gone);
  test::ScriptedCalls calls;
  const double s = view()->Scale();
  MoveMouse(view()->TileOrigin() + QPointF(99.5 * s, 79.5 * s));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.StatusLine()->text().contains("Can not open"); }, 20000))
      << window.StatusLine()->text().toStdString();
  EXPECT_NE(window.StatusLine()->text().toStdString().find(gone), std::string::npos);
  const int tries = calls.MadeOn(gone, test::Call::Open);
  EXPECT_GE(tries, 1);
  for (const double u : {98.5, 110.5, 10.5}) MoveMouse(view()->TileOrigin() + QPointF(u * s, 80.5 * s));
  QTest::qWait(100);
  EXPECT_EQ(calls.MadeOn(gone, test::Call::Open), tries);
  EXPECT_TRUE(window.StatusLine()->text().contains("Can not open"));
  EXPECT_TRUE(view()->HasImage());
}

// The global layout at a step of two degrees: a box of 90 x 180 samples
// that goes round the globe.
class GlobalSetPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    bench::WriteGlobalSet(tmp / "WORLD", 2, [](int r, int c) { return 100 + r + c; });
    set = DiscoverTileSet(tmp / "WORLD");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->TurnCols(), 180);
    QObject::connect(&window, &TilePreviewWindow::EdgesChosen, [this](const Edges<std::optional<float>>& e) { chosen = e; });
    window.resize(900, 560);
    window.show();
    window.ShowSet(set);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->HasImage(); }, 20000));
  }
  TilePreviewView* view() const { return window.View(); }
  QPointF At(double u, double v) const { return view()->TileOrigin() + QPointF(u, v) * view()->Scale(); }
  void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, view()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view(), &e);
  }
  void Drag(QPointF from, QPointF to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) Mouse(QEvent::MouseMove, from + (to - from) * i / 4.0, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  bool Magenta(const QImage& shown, QPointF at) const {
    for (int dx = -1; dx <= 1; ++dx)
      if (shown.pixel(at.toPoint() + QPoint(dx, 0)) == QColor::fromRgb(kSelectionColour).rgb()) return true;
    return false;
  }

  test::TempDir tmp;
  std::shared_ptr<const TileSet> set;
  TilePreviewWindow window{nullptr};
  Edges<std::optional<float>> chosen;
};

TEST_F(GlobalSetPreview, WindowAcrossThe180thMeridianIsDrawnAndDraggedInTwoParts) {
  // West 169 and east 191: box columns 174 .. 184, the last five of them
  // past the box's east edge, which is its west edge a turn on.
  view()->SetEdges({31, -9, 169, 191});
  const std::vector<TilePreviewView::ScreenPart> parts = view()->SelectionPartsOnScreen();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(parts[0].rect.left(), At(174, 0).x(), 1e-6);
  EXPECT_NEAR(parts[0].rect.right(), At(180, 0).x(), 1e-6);
  EXPECT_TRUE(parts[0].eastOpen);
  EXPECT_NEAR(parts[1].rect.left(), At(0, 0).x(), 1e-6);
  EXPECT_NEAR(parts[1].rect.right(), At(5, 0).x(), 1e-6);
  EXPECT_TRUE(parts[1].westOpen);
  for (const auto& p : parts) {
    EXPECT_NEAR(p.rect.top(), At(0, 29).y(), 1e-6);
    EXPECT_NEAR(p.rect.bottom(), At(0, 49).y(), 1e-6);
  }

  // Outlined along the selection's own edges only.
  const QImage shown = view()->grab().toImage();
  const double middle = At(0, 39).y();
  EXPECT_TRUE(Magenta(shown, QPointF(At(174, 0).x(), middle)));
  EXPECT_TRUE(Magenta(shown, QPointF(At(5, 0).x(), middle)));
  EXPECT_FALSE(Magenta(shown, QPointF(At(180, 0).x() - 2, middle)));
  EXPECT_FALSE(Magenta(shown, QPointF(At(0, 0).x() + 2, middle)));
  EXPECT_TRUE(Magenta(shown, QPointF(At(177, 0).x(), At(0, 29).y())));
  EXPECT_TRUE(Magenta(shown, QPointF(At(2, 0).x(), At(0, 49).y())));

  // The eastern edge, drawn on the west side, moves there and is written a
  // turn on; the western edge moves where it is.
  Drag(At(5, 39), At(8, 39));
  ASSERT_TRUE(chosen.East);
  EXPECT_FALSE(chosen.West || chosen.North || chosen.South);
  EXPECT_EQ(*chosen.East, WestEastEdgeAt(set->Box(), 188));
  EXPECT_EQ(*chosen.East, 197.0f);
  view()->SetEdges({31, -9, 169, *chosen.East});
  chosen = {};
  Drag(At(174, 39), At(170, 39));
  ASSERT_TRUE(chosen.West);
  EXPECT_FALSE(chosen.East);
  EXPECT_EQ(*chosen.West, 161.0f);
  // Dragged on round, the western edge stops a turn short of the eastern.
  view()->SetEdges({31, -9, 161, 197});
  chosen = {};
  Drag(At(170, 39), At(2, 39));
  ASSERT_TRUE(chosen.West);
  EXPECT_EQ(*chosen.West, WestEastEdgeAt(set->Box(), 8));
}

}  // namespace
}  // namespace orolith
