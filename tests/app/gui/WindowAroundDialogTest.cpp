// "Window around point" driven through the main window on a fixture tile:
// fields that do not read are marked and keep OK disabled, and OK writes the
// edges through the spin edits as the preview's drag writes them.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <functional>

#include "app/Coordinates.h"
#include "app/TileEdges.h"
#include "app/gui/Main.h"
#include "app/gui/WindowAroundDialog.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"

namespace orolith {
namespace {

// 20 rows and 30 columns of 30 seconds from 50.1875 N, 5.7458333 E.
DemTileHeader FixtureHeader() { return test::SmallTileHeader(20, 30); }

class WindowAround : public ::testing::Test {
 protected:
  void SetUp() override {
    tile = bench::WriteTile(tmp.Path().string(), "FIX", FixtureHeader(), [](int r, int k) { return r + k; });
  }
  void TearDown() override {
    SetModalRunner({});
    SetDecimalSeparator('.');
  }

  // Opens the dialog; look runs on it while it is up, and its answer closes it.
  void RunDialog(const std::function<int(WindowAroundDialog&)>& look) {
    bool shown = false;
    SetModalRunner([&](QDialog& d) {
      shown = true;
      return look(dynamic_cast<WindowAroundDialog&>(d));
    });
    form.WindowAround1Click();
    EXPECT_TRUE(shown);
  }

  // OK with the centre and the size in km given.
  void Accept(const QString& lat, const QString& lon, const QString& width, const QString& height) {
    RunDialog([&](WindowAroundDialog& d) {
      d.Latitude->setText(lat);
      d.Longitude->setText(lon);
      d.BySize->setChecked(true);
      d.WidthEdit->setText(width);
      d.HeightEdit->setText(height);
      d.Unit->setCurrentIndex(0);
      EXPECT_TRUE(d.OkButton()->isEnabled()) << d.Outcome->text().toStdString();
      return QDialog::Accepted;
    });
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  std::string tile;
  TForm1 form;
};

TEST_F(WindowAround, AvailableWhileATileIsLoaded) {
  EXPECT_EQ(form.WindowAround1->text(), "Window around &point...");
  EXPECT_EQ(form.WindowAround1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_FALSE(form.WindowAround1->isEnabled());
  form.OpenTile(QString::fromStdString(tile));
  EXPECT_TRUE(form.WindowAround1->isEnabled());
  std::filesystem::create_directory(tmp / "empty");
  form.OpenTile(QString::fromStdString(tmp / "empty"));  // no tile there: the load fails
  EXPECT_FALSE(form.WindowAround1->isEnabled());
}

TEST_F(WindowAround, AFieldThatDoesNotReadIsMarkedAndOkWaits) {
  form.OpenTile(QString::fromStdString(tile));
  const QString before = form.seLat1->text();
  RunDialog([&](WindowAroundDialog& d) {
    // It starts on the selection's centre (the spin edits' floats), which
    // lies in the tile.
    const auto read = [](const QLineEdit* field, CoordinateAxis axis) {
      return static_cast<double>(ParseCoordinate(field->text().toStdString(), axis, '.').Value);
    };
    EXPECT_NEAR(read(d.Latitude, CoordinateAxis::Latitude), 50.1875 - 10 * 0.00833333333333, 2e-6);
    EXPECT_NEAR(read(d.Longitude, CoordinateAxis::Longitude), 5.745833333333333 + 15 * 0.00833333333333, 2e-6);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    EXPECT_NE(d.Help->text().indexOf("6371.0088 km"), -1);

    d.Latitude->setText("50 60 N");
    EXPECT_EQ(d.ProblemOf(d.Latitude), "minutes must be less than 60");
    EXPECT_FALSE(d.Latitude->styleSheet().isEmpty());
    EXPECT_FALSE(d.OkButton()->isEnabled());
    d.Longitude->setText("5 52 N");
    EXPECT_EQ(d.ProblemOf(d.Longitude), "a longitude takes E or W");
    d.Latitude->setText("N 50 6");
    EXPECT_EQ(d.ProblemOf(d.Latitude), "");
    EXPECT_TRUE(d.Latitude->styleSheet().isEmpty());
    EXPECT_FALSE(d.OkButton()->isEnabled());  // the longitude still does not read
    d.Longitude->setText("5\u00B052'E");
    EXPECT_TRUE(d.OkButton()->isEnabled());

    d.WidthEdit->setText("0");
    EXPECT_EQ(d.ProblemOf(d.WidthEdit), "width: the distance \"0\" is not more than 0");
    EXPECT_FALSE(d.OkButton()->isEnabled());
    d.ByRadius->setChecked(true);  // the width is not asked for now
    EXPECT_EQ(d.ProblemOf(d.WidthEdit), "");
    EXPECT_FALSE(d.WidthEdit->isEnabled());
    EXPECT_TRUE(d.OkButton()->isEnabled());

    // Far from the tile: every field reads, but there is nothing to take.
    d.Latitude->setText("10 N");
    EXPECT_EQ(d.Outcome->text(), "The window around the point lies beyond the tile: it holds no sample");
    EXPECT_FALSE(d.OkButton()->isEnabled());
    return QDialog::Rejected;
  });
  EXPECT_EQ(form.seLat1->text(), before);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

// 2 km around 50 6' N, 5 51' E: 0.0089932 degrees north and south, 0.0140201
// east and west (the parallel's cosine is 0.64145), the box 50.0910068 ..
// 50.1089932 N, 5.8359799 .. 5.8640201 E. A sample's cell reaches half a
// step (0.0041667) either way of it: the cells of rows 10 (50.1125, its cell
// from 50.1083) to 13 (50.0875, up to 50.0917) and of columns 12 (5.8375,
// from 5.8333) to 15 (5.8625, to 5.8667) reach into the box; row 9's cell
// begins at 50.1167, north of it, and column 11's ends at 5.8333, west of it.
TEST_F(WindowAround, OkWritesTheEdgesAsTheDragWritesThem) {
  SetDecimalSeparator(',');  // the locale's separator and "." both read
  form.OpenTile(QString::fromStdString(tile));
  Accept("N 50 6", "5\u00B051'E", "2", "2,0");
  const DemTileHeader h = FixtureHeader();
  EXPECT_EQ(form.seLat1->Value(), NorthSouthEdgeAt(h, 9));
  EXPECT_EQ(form.seLat2->Value(), NorthSouthEdgeAt(h, 13));
  EXPECT_EQ(form.seLon1->Value(), WestEastEdgeAt(h, 11));
  EXPECT_EQ(form.seLon2->Value(), WestEastEdgeAt(h, 15));
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 4 and Cols 4");
  EXPECT_EQ(form.StatusPanel(1), "16 pt");
  EXPECT_TRUE(dialogs.Boxes().empty());  // nothing was cut

  // The fields come back as they were left; another tile keeps the size
  // but starts again on its selection's centre.
  RunDialog([&](WindowAroundDialog& d) {
    EXPECT_EQ(d.Latitude->text(), "N 50 6");
    EXPECT_EQ(d.HeightEdit->text(), "2,0");
    return QDialog::Rejected;
  });
  DemTileHeader other = h;
  other.UpperLeftLat = 10;
  form.OpenTile(QString::fromStdString(bench::WriteTile(tmp.Path().string(), "OTHER", other, [](int, int) { return 1; })));
  RunDialog([&](WindowAroundDialog& d) {
    EXPECT_EQ(d.Latitude->text().left(4), "9,91");  // 10 - 10 rows of 30"
    EXPECT_EQ(d.HeightEdit->text(), "2,0");
    EXPECT_TRUE(d.OkButton()->isEnabled());
    return QDialog::Rejected;
  });
}

TEST_F(WindowAround, ABoxBeyondTheTileIsCutWithAMessage) {
  form.OpenTile(QString::fromStdString(tile));
  // Around the north-west sample: the box reaches a kilometre beyond the
  // tile's northern and western edges, and 0.0089932 degrees south to
  // 50.1785, within row 2's cell (50.175 .. 50.1833), and 0.014046 east to
  // 5.7599, within column 3's cell (5.7583 .. 5.7667).
  Accept("50.1875", "5.745833", "2", "2");
  const DemTileHeader h = FixtureHeader();
  EXPECT_EQ(form.seLat1->Value(), NorthSouthEdgeAt(h, 0));
  EXPECT_EQ(form.seLon1->Value(), WestEastEdgeAt(h, 0));
  EXPECT_EQ(form.seLat2->Value(), NorthSouthEdgeAt(h, 2));
  EXPECT_EQ(form.seLon2->Value(), WestEastEdgeAt(h, 3));
  const std::vector<test::ShownBox> boxes = dialogs.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "message");
  EXPECT_EQ(boxes[0].text, "The window was cut at the tile's northern and western edges.");
}

}  // namespace
}  // namespace orolith
