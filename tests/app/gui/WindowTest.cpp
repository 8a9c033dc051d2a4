#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFileSystemModel>
#include "platform/gui/CheckBox.h"
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "app/gui/About.h"
#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

const std::string kWorkedHeader = test::kWorkedExampleHeaderText;

class Window : public test::WindowFixture<> {
 protected:
  // A tile directory NAME holding NAME<ext> with the given header text.
  std::string MakeTile(const std::string& name, const std::string& header, const std::string& ext = ".hdr") {
    const std::string dir = tmp / name;
    std::filesystem::create_directories(dir);
    test::WriteFile(dir + "/" + name + ext, header);
    return dir;
  }
  void Load(const std::string& dir) { LoadTile(dir); }
  bool AnySpinShown() const { return test::AnyTileControlShown(form); }

  // The tree shown in a window on the screen, its rows laid out.
  void ShowTree() {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  // A point on the start of the directory path's row (its icon), once the
  // tree has read its parent and shows it. The row runs as far as the
  // widest name in the tree, so its middle may lie beyond the tree's right
  // edge.
  QPoint RowOf(const std::string& path) {
    auto* model = static_cast<QFileSystemModel*>(form.DOTree->model());
    QPoint start;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QModelIndex index = model->index(QString::fromStdString(path));
          const QRect row = form.DOTree->visualRect(index);
          start = QPoint(row.left() + 8, row.center().y());
          return index.isValid() && row.isValid() && form.DOTree->viewport()->rect().contains(start);
        },
        20000))
        << path << " never shown";
    return start;
  }
};

TEST_F(Window, StartsEmptyWithTextConversionDisabled) {
  EXPECT_EQ(form.windowTitle(), "Orolith");
  EXPECT_FALSE(AnySpinShown());
  EXPECT_EQ(form.Label1->Caption(), "");
  EXPECT_EQ(form.Label2->Caption(), "");
  EXPECT_FALSE(form.ToASCII->isEnabled());
  EXPECT_TRUE(form.ToGSGrid1->isEnabled());
  EXPECT_TRUE(form.Process1->menuAction()->isEnabled());
  EXPECT_TRUE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_EQ(form.ProgressBar1->value(), 0);
  EXPECT_EQ(form.Exit1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
  EXPECT_EQ(form.seLat1->text(), "0");
  // The tree starts in the directory the program was started in.
  EXPECT_EQ(form.DOTree->Directory(), QDir::currentPath());
}

TEST_F(Window, WorkedExampleShowsSummaryEdgesAndSelection) {
  Load(MakeTile("W6000", kWorkedHeader));
  EXPECT_EQ(form.Label1->Caption(),
            "Num row               6000\r"
            "Num col               4800\r"
            "Brackcode             -9999\r"
            "Upper left latitude   89.9958333333333 deg\r"
            "Upper left longitude  -139.995833333333 deg\r"
            "Step latitude         0.00833333333333 deg\r"
            "Step longitude        0.00833333333333 deg\r");
  EXPECT_EQ(form.seLat1->text(), "89.9958343505859");
  EXPECT_EQ(form.seLat2->text(), "39.9958343505859");
  EXPECT_EQ(form.seLon1->text(), "-139.995834350586");
  EXPECT_EQ(form.seLon2->text(), "-99.9958343505859");
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 6000 and Cols 4800");
  EXPECT_EQ(form.StatusPanel(1), "28800000 pt");
  EXPECT_TRUE(TileShown());
  EXPECT_FALSE(form.cb10x->isChecked());
  EXPECT_FALSE(form.cb100x->isChecked());
  EXPECT_FLOAT_EQ(form.seLat1->Increment(), 0.00833333333333f);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Window, SummaryUsesTheLocaleSeparator) {
  SetDecimalSeparator(',');
  Load(MakeTile("W6000", kWorkedHeader));
  EXPECT_NE(form.Label1->Caption().find("Upper left latitude   89,9958333333333 deg\r"), std::string::npos);
  EXPECT_EQ(form.seLat1->text(), "89,9958343505859");
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 6000 and Cols 4800");
}

TEST_F(Window, UpperCaseTileFilesLoad) {
  Load(MakeTile("UPPER", kWorkedHeader, ".HDR"));
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.TileHeader.NumRow, 6000);
}

// Headers that are there but wrong are in the bad-input table; here the
// directories without one.
TEST_F(Window, DirectoriesWithoutATileTakeTheSilentFailurePath) {
  const std::string good = MakeTile("GOOD", kWorkedHeader);
  // A directory without a header or tiles, and the root directory.
  std::filesystem::create_directories(tmp / "EMPTY");
  for (const std::string& dir : {tmp / "EMPTY", std::string("/")}) {
    Load(good);
    ASSERT_TRUE(TileShown());
    Load(dir);
    EXPECT_FALSE(AnySpinShown()) << dir;
    EXPECT_EQ(form.StatusPanel(1), "") << dir;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
  // After a failure a good tile shows everything again.
  Load(good);
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 6000 and Cols 4800");
}

// The user's way: a double-click on the tile's row in the tree, by the
// mouse, reaches the window through the tree's signal.
TEST_F(Window, DoubleClickOnATreeRowLoadsThatTile) {
  const std::string first = MakeTile("FIRST", kWorkedHeader);
  std::string header = kWorkedHeader;
  header.replace(header.find("NROWS         6000"), 18, "NROWS         3000");
  const std::string second = MakeTile("SECOND", header);
  ShowTree();
  form.DOTree->SetDirectory(QString::fromStdString(first));
  QTest::mouseDClick(form.DOTree->viewport(), Qt::LeftButton, {}, RowOf(second));
  EXPECT_EQ(form.DOTree->Directory().toStdString(), second);
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.TileHeader.NumRow, 3000);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 3000 and Cols 4800");

  QTest::mouseDClick(form.DOTree->viewport(), Qt::LeftButton, {}, RowOf(first));
  EXPECT_EQ(form.TileHeader.NumRow, 6000);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Window, SampleTileShowsItsBounds) {
  Load(std::string(OROLITH_SAMPLES_DIR) + "/LUX30");
  ASSERT_TRUE(TileShown());
  EXPECT_EQ(form.TileHeader.NumRow, 90);
  EXPECT_EQ(form.TileHeader.NumCol, 95);
  EXPECT_EQ(form.seLat1->Value(), static_cast<float>(50.1875));
  EXPECT_EQ(form.seLon1->Value(), static_cast<float>(5.745833333333333));
  // The southern and eastern edges of the last row and column: 50.1875 less 90
  // steps, 95 steps east of 5.7458333333333: 49.4375 and 6.5374999999997.
  EXPECT_EQ(form.seLat2->Value(), 49.4375f);
  EXPECT_EQ(form.seLon2->Value(), 6.537499904632568f);
  EXPECT_EQ(form.StatusPanel(1), "8550 pt");
}

TEST_F(Window, OpenTileLoadsItAndShowsItsDirectory) {
  const std::string samples = OROLITH_SAMPLES_DIR;
  form.OpenTile(QString::fromStdString(samples + "/LUX30"));
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.DOTree->Directory().toStdString(), samples + "/LUX30");
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 90 and Cols 95");
  // A directory without a tile: the silent failure path, the tree still on it.
  const std::string empty = tmp / "EMPTY";
  std::filesystem::create_directories(empty);
  form.OpenTile(QString::fromStdString(empty));
  EXPECT_FALSE(AnySpinShown());
  EXPECT_EQ(form.DOTree->Directory().toStdString(), empty);
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Window, MovingAnEdgeUpdatesTheSelection) {
  Load(MakeTile("W6000", kWorkedHeader));
  form.seLat1->setFocus();
  QTest::keyClick(form.seLat1, Qt::Key_Down);
  EXPECT_EQ(form.seLat1->Value(), 89.98750305175781f);
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 5999 and Cols 4800");
  EXPECT_EQ(form.StatusPanel(1), "28795200 pt");
  // An inverted window shows negative rows.
  form.seLat1->SetValue(39.0f);
  EXPECT_EQ(form.Label2->Caption().rfind("Selected: Rows -", 0), 0u);
  EXPECT_EQ(form.StatusPanel(1).at(0), '-');
}

TEST_F(Window, StepBoxesScaleIncrementsAndExcludeEachOther) {
  std::string header = kWorkedHeader;
  header.replace(header.find("YDIM          0.00833333333333"), 30, "YDIM          0.005");
  Load(MakeTile("STEPS", header));
  form.cb100x->SetChecked(true);
  EXPECT_EQ(form.seLat1->Increment(), 0.5f);
  EXPECT_EQ(form.seLon2->Increment(), 0.833333333333f);
  QTest::mouseClick(form.cb10x, Qt::LeftButton);
  EXPECT_TRUE(form.cb10x->isChecked());
  EXPECT_FALSE(form.cb100x->isChecked());
  EXPECT_EQ(form.seLat2->Increment(), 0.05f);
  EXPECT_EQ(form.seLon1->Increment(), 0.0833333333333f);
  form.cb10x->SetChecked(false);
  EXPECT_EQ(form.seLat1->Increment(), 0.005f);
  EXPECT_EQ(form.seLon1->Increment(), 0.00833333333333f);
}

TEST_F(Window, ErrorInTheChangeHandlerIsShownAndTheTextStays) {
  Load(MakeTile("W6000", kWorkedHeader));
  const QString before = form.Label2->Label()->text();
  form.TileHeader.StepLat = 0;  // as a later header with a zero step would leave it
  form.seLat1->setFocus();
  QTest::keyClick(form.seLat1, Qt::Key_Down);
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_EQ(dialogs.Errors()[0], "Floating point division by zero");
  EXPECT_EQ(form.seLat1->text(), "89.9875030517578");
  EXPECT_EQ(form.Label2->Label()->text(), before);
}

// Another volume chosen in the drive box, by its keyboard, reaches the tree
// through the box's signal; the tile stays loaded.
TEST_F(Window, DriveChangeKeepsTheTile) {
  Load(MakeTile("W6000", kWorkedHeader));
  // A volume of its own, so that there is one to change to on any machine.
  const QString volume = QString::fromStdString(tmp.Path().string());
  {
    const QSignalBlocker quiet(form.DriveComboBox1);
    form.DriveComboBox1->addItem(volume, volume);
    form.DriveComboBox1->setCurrentIndex(form.DriveComboBox1->count() - 2);
  }
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.DriveComboBox1->setFocus();
  QTest::keyClick(form.DriveComboBox1, Qt::Key_Down);
  ASSERT_EQ(form.DriveComboBox1->currentText(), volume);
  EXPECT_EQ(form.DOTree->Drive(), volume);
  EXPECT_EQ(form.DOTree->Directory(), volume);
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.StatusPanel(1), "28800000 pt");
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(Window, AboutBoxIsModalCentredAndClosesWithOk) {
  int shown = 0;
  SetModalRunner([&](QDialog& box) {
    ++shown;
    auto& about = dynamic_cast<TAboutBox&>(box);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.geometry().center(), about.screen()->geometry().center());
    about.show();
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
    return about.result();
  });
  form.About1->trigger();
  form.About1->trigger();
  SetModalRunner({});
  EXPECT_EQ(shown, 2);
}

// The layouts were drawn for letters 6 pixels wide on average and lines 13
// high, and grow with the user's font. DejaVu Sans Mono gives every letter
// 1233/2048 em and a line 1901 + 483 units: at 10 pixels 6.0156 (Qt keeps
// 1/64 px) and 11.64, taken as 12; at 16 pixels 9.625 and 18.64, taken as 19.
TEST(WindowLayout, GrowsWithTheLettersOfTheUsersFont) {
  const QFont saved = QApplication::font();
  struct Case {
    int pixels;
    QSize window, about;
  } cases[] = {
      {10, QSize(388, 238), QSize(287, 197)},  // 387 x 6.0156 / 6, 258 x 12 / 13; 286, 213 alike
      {16, QSize(621, 377), QSize(459, 311)},  // 387 x 9.625 / 6, 258 x 19 / 13; 286, 213 alike
  };
  for (const Case& c : cases) {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(c.pixels);
    QApplication::setFont(font);
    ASSERT_EQ(QFontInfo(QApplication::font()).family(), "DejaVu Sans Mono") << "fonts-dejavu-core is missing";
    test::ScriptedDialogs dialogs;
    TForm1 form;
    EXPECT_EQ(form.centralWidget()->size(), c.window) << c.pixels;
    TAboutBox about(&form);
    EXPECT_EQ(about.size(), c.about) << c.pixels;
  }
  QApplication::setFont(saved);
}

TEST_F(Window, ExitAndAltF4CloseTheWindow) {
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.Exit1->trigger();
  EXPECT_FALSE(form.isVisible());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  QTest::keyClick(&form, Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace orolith
