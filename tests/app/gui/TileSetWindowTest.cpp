// The main window on tile sets: a set's directory loads as one tile holding
// the same samples would, its conversions write that tile's bytes, and a set
// that cannot be read as one says why.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <cstring>
#include <filesystem>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "app/gui/TilePreview.h"
#include "app/gui/WindowAroundDialog.h"
#include "controls/gui/cmSpinExt.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/gui/CheckBox.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;

class TileSetWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    big = bench::FullSizeTileHeader();
    big.NumRow = 40;
    big.NumCol = 50;
    bigDir = bench::WriteTile(tmp.Path().string(), "BIG", big, Height);
    bench::WriteSplitTile(tmp / "SET", big, Height, {17}, {21, 22});
  }

  static int Height(int r, int k) { return (r + 2 * k) % 13 == 0 ? -9999 : 300 + 7 * r - k; }

  void Load(TForm1& window, const std::string& dir) {
    window.DOTree->SetDirectory(QString::fromStdString(dir));
    window.DOTreeDblClick();
  }

  // The texts and values a load leaves in a window.
  static std::vector<std::string> Shown(const TForm1& window) {
    return {window.Label1->Caption(),
            window.Label2->Caption(),
            window.StatusPanel(1).toStdString(),
            window.seLat1->text().toStdString(),
            window.seLat2->text().toStdString(),
            window.seLon1->text().toStdString(),
            window.seLon2->text().toStdString(),
            std::to_string(window.seLon2->MaxValue())};
  }

  std::string TextOf(TForm1& window, const std::string& out) {
    dialogs.saveAnswers.push_back(out);
    window.Saveas1Click();
    window.ToASCIIClick();
    EXPECT_TRUE(test::WaitForConversion(window));
    return test::ReadFile(out);
  }

  std::string GridOf(TForm1& window, const std::string& out) {
    dialogs.saveAnswers.push_back(out);
    window.ToGSGrid1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.ConversionRunning(); }, 60000));
    QCoreApplication::processEvents();
    return test::ReadFile(out);
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  DemTileHeader big;
  std::string bigDir;
  TForm1 form;
};

TEST_F(TileSetWindow, SetLoadsAndConvertsAsItsTileWould) {
  TForm1 tile;
  Load(tile, bigDir);
  Load(form, tmp / "SET");
  ASSERT_TRUE(form.seLat1->isVisibleTo(&form));
  EXPECT_EQ(Shown(form), Shown(tile));
  EXPECT_EQ(form.lblTiles->text(), "6 tiles");
  EXPECT_EQ(tile.lblTiles->text(), "");
  EXPECT_EQ(form.TileHeader.NumRow, 40);

  // Moving the edges shows what the tile shows.
  for (TForm1* w : {&form, &tile}) {
    w->seLat1->SetValue(static_cast<float>(RowLatitude(big, 12)));
    w->seLon2->SetValue(static_cast<float>(ColumnLongitude(big, 30)));
    w->cb10x->SetChecked(true);
  }
  EXPECT_EQ(Shown(form), Shown(tile));
  EXPECT_EQ(form.seLat1->Increment(), tile.seLat1->Increment());

  const std::string text = TextOf(form, tmp / "set.txt");
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text, TextOf(tile, tmp / "tile.txt"));
  const std::string grid = GridOf(form, tmp / "set.grd");
  EXPECT_GT(grid.size(), 56u);
  EXPECT_TRUE(grid == GridOf(tile, tmp / "tile.grd"));
  EXPECT_TRUE(dialogs.Errors().empty());

  // A tile loaded after the set is a tile again.
  Load(form, bigDir);
  EXPECT_EQ(form.lblTiles->text(), "");
  EXPECT_EQ(form.LoadedSet(), nullptr);
}

// The window around a point takes the set's box as it takes a tile's, and
// "To other format..." writes the tile's raster from the set: the same
// edges, the same files.
TEST_F(TileSetWindow, WindowAroundAndOtherFormatOnASetAsOnItsTile) {
  TForm1 tile;
  Load(tile, bigDir);
  Load(form, tmp / "SET");
  // Around the sample at row 17, column 21, where four of the set's tiles
  // meet: 1 km each way takes a few samples of each.
  const QString lat = QString::number(RowLatitude(big, 17), 'f', 6);
  const QString lon = QString::number(ColumnLongitude(big, 21), 'f', 6);
  std::vector<std::string> files, said;
  std::size_t seen = 0;
  for (TForm1* w : {&tile, &form}) {
    SetModalRunner([&](QDialog& d) {
      auto& around = dynamic_cast<WindowAroundDialog&>(d);
      around.Latitude->setText(lat);
      around.Longitude->setText(lon);
      around.BySize->setChecked(true);
      around.WidthEdit->setText("2");
      around.HeightEdit->setText("2");
      around.Unit->setCurrentIndex(0);
      return QDialog::Accepted;
    });
    w->WindowAround1Click();
    SetModalRunner({});
    const std::string out = tmp / (w == &tile ? "tile.asc" : "set.asc");
    EXPECT_TRUE(test::ConvertToRaster(*w, dialogs, out, 2));  // the ESRI ASCII grid
    files.push_back(test::ReadFile(out));
    std::string boxes;
    const std::vector<test::ShownBox> shown = dialogs.Boxes();
    for (std::size_t i = seen; i < shown.size(); ++i) boxes += shown[i].kind + ": " + shown[i].text + "\n";
    seen = shown.size();
    said.push_back(boxes);
  }
  EXPECT_EQ(Shown(form), Shown(tile));
  EXPECT_NE(form.Label2->Caption(), "Selected: Rows 40 and Cols 50");  // the window, not the box
  ASSERT_FALSE(files[0].empty());
  EXPECT_EQ(files[1], files[0]);
  // A cut box said alike, of the set's edges rather than a tile's, and no
  // error.
  ASSERT_NE(said[0].find("the tile's"), std::string::npos) << said[0];
  std::string asOfTheSet = said[0];
  asOfTheSet.replace(asOfTheSet.find("the tile's"), 10, "the set's");
  EXPECT_EQ(said[1], asOfTheSet);
  EXPECT_EQ(said[0].find("error"), std::string::npos) << said[0];
}

// The preview opened on a set draws that set, the model the conversions
// read; a tile loaded while it is open replaces it.
TEST_F(TileSetWindow, PreviewShowsTheLoadedSet) {
  Load(form, tmp / "SET");
  form.TilePreview1Click();
  TilePreviewView* view = form.Preview()->View();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
  ASSERT_NE(form.LoadedSet(), nullptr);
  EXPECT_EQ(view->ShownRelief()->Set(), form.LoadedSet());
  EXPECT_EQ(view->ShownRelief()->Box().NumCol, 50);
  EXPECT_TRUE(form.Preview()->windowTitle().endsWith(" - SET")) << form.Preview()->windowTitle().toStdString();

  Load(form, bigDir);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage() && view->ShownRelief()->Set() == nullptr; }, 20000));
  EXPECT_TRUE(form.Preview()->windowTitle().endsWith(" - BIG"));
  form.Preview()->close();
}

// A set refused whole: its message in an error box, the window as it looks
// without a tile, the header kept.
TEST_F(TileSetWindow, RefusedSetSaysWhy) {
  Load(form, tmp / "SET");
  ASSERT_TRUE(form.seLat1->isVisibleTo(&form));
  const std::string bad = tmp / "SET/ab/ab.dem";
  fs::resize_file(bad, 10);
  Load(form, tmp / "SET");
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_NE(dialogs.Errors()[0].find(bad + " is too short"), std::string::npos) << dialogs.Errors()[0];
  EXPECT_FALSE(form.seLat1->isVisibleTo(&form));
  EXPECT_EQ(form.Label1->Caption(), "");
  EXPECT_EQ(form.lblTiles->text(), "");
  EXPECT_EQ(form.StatusPanel(1), "");
  EXPECT_EQ(form.TileHeader.NumRow, 40);
}

// Round the globe the eastern edge goes past 180, and a grid the window
// could not hold is refused before any file is made.
TEST_F(TileSetWindow, WrappingSetAndTooWideAGrid) {
  // The global layout at 36 seconds, its samples sparse files of zeros:
  // 18000 x 36000 samples, of which the test reads a few.
  bench::WriteGlobalSet(tmp / "GLOBE", 0.01, nullptr);
  Load(form, tmp / "GLOBE");
  ASSERT_TRUE(form.seLat1->isVisibleTo(&form));
  EXPECT_EQ(form.lblTiles->text(), "33 tiles");
  EXPECT_EQ(form.StatusPanel(1), "648000000 pt");  // 18000 x 36000

  // Refused before the file is chosen.
  form.ToGSGrid1Click();
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_EQ(dialogs.Errors()[0],
            "A grid holds at most 32767 columns and 32767 rows: the selected window has 36000 columns and 18000 rows");
  EXPECT_TRUE(dialogs.fileDialogs.empty());
  EXPECT_TRUE(form.Process1->menuAction()->isEnabled());
  EXPECT_FALSE(form.ConversionRunning());

  form.seLat1->SetValue(10);
  form.seLat2->SetValue(9);
  form.seLon1->SetValue(179.5f);
  form.seLon2->SetValue(180.5f);
  EXPECT_EQ(form.seLon2->Value(), 180.5f);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 100 and Cols 100");
  const std::string grid = GridOf(form, tmp / "dateline.grd");
  ASSERT_EQ(grid.size(), 56u + 4 * 100 * 100);
  double minX, maxX;
  std::memcpy(&minX, grid.data() + 8, 8);
  std::memcpy(&maxX, grid.data() + 16, 8);
  EXPECT_NEAR(minX, 179.495, 1e-9);
  EXPECT_NEAR(maxX, 180.485, 1e-9);
  EXPECT_EQ(dialogs.Errors().size(), 1u);

  // A point on the 180th meridian, typed as west longitude: the window
  // around it crosses the line as the typed edges above do, uncut. The box
  // 179.5075 .. 180.4925 E, 9.0075 .. 9.9925 N reaches into the cells (0.005
  // either way) of the samples 179.505 .. 180.495 E (positions lie on odd
  // thousandths) and 9.995 .. 9.005 N, 100 of each; those of 179.495 and
  // 180.505 end and begin at 179.5 and 180.5.
  const std::size_t boxesBefore = dialogs.Boxes().size();
  SetModalRunner([&](QDialog& d) {
    auto& around = dynamic_cast<WindowAroundDialog&>(d);
    around.Latitude->setText("9.5");
    around.Longitude->setText("180 W");
    around.BySize->setChecked(true);
    around.WidthEdit->setText("0.985");
    around.HeightEdit->setText("0.985");
    around.Unit->setCurrentIndex(1);
    EXPECT_TRUE(around.Outcome->text().endsWith("of the set: 100 x 100 samples."))
        << around.Outcome->text().toStdString();
    return QDialog::Accepted;
  });
  form.WindowAround1Click();
  SetModalRunner({});
  EXPECT_NEAR(form.seLat1->Value(), 9.995, 1e-4);
  EXPECT_NEAR(form.seLon1->Value(), 179.505, 1e-4);
  EXPECT_NEAR(form.seLat2->Value(), 8.995, 1e-4);  // one past the last, as the grids count
  EXPECT_NEAR(form.seLon2->Value(), 180.505, 1e-4);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 100 and Cols 100");
  EXPECT_EQ(dialogs.Boxes().size(), boxesBefore);  // nothing was cut
}

}  // namespace
}  // namespace orolith
