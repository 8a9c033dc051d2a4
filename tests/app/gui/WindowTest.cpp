#include <gtest/gtest.h>

#include <QAction>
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
#include "app/gui/FormScale.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

const char* kWorkedHeader =
    "BYTEORDER      M\r\nLAYOUT       BIL\r\nNROWS         6000\r\nNCOLS         4800\r\n"
    "NBANDS        1\r\nNBITS         16\r\nBANDROWBYTES         9600\r\nTOTALROWBYTES        9600\r\n"
    "BANDGAPBYTES         0\r\nNODATA        -9999\r\nULXMAP        -139.99583333333334\r\n"
    "ULYMAP        89.99583333333334\r\nXDIM          0.00833333333333\r\nYDIM          0.00833333333333\r\n";

class Window : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator('.'); }

  // A tile directory NAME holding NAME<ext> with the given header text.
  std::string MakeTile(const std::string& name, const std::string& header, const std::string& ext = ".hdr") {
    const std::string dir = tmp / name;
    std::filesystem::create_directories(dir);
    test::WriteFile(dir + "/" + name + ext, header);
    return dir;
  }

  void Load(const std::string& dir) {
    form.DOTree->SetDirectory(QString::fromStdString(dir));
    form.DOTreeDblClick();
  }

  bool TileShown() const {
    return form.seLat1->isVisibleTo(&form) && form.seLat2->isVisibleTo(&form) &&
           form.seLon1->isVisibleTo(&form) && form.seLon2->isVisibleTo(&form) &&
           form.cb10x->isVisibleTo(&form) && form.cb100x->isVisibleTo(&form);
  }
  bool AnySpinShown() const {
    return form.seLat1->isVisibleTo(&form) || form.seLat2->isVisibleTo(&form) ||
           form.seLon1->isVisibleTo(&form) || form.seLon2->isVisibleTo(&form) ||
           form.cb10x->isVisibleTo(&form) || form.cb100x->isVisibleTo(&form);
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  TForm1 form;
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
  EXPECT_EQ(form.centralWidget()->size(), FormScale(form.font()).Size(387, 258));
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

TEST_F(Window, BadHeadersTakeTheSilentFailurePath) {
  const std::string worked = kWorkedHeader;
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = worked;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string header;
  } cases[] = {
      {"lower", "nrows 6000\nncols 4800\n"},
      {"colon", replace("NROWS         6000", "NROWS:        6000")},
      {"wide", replace("NROWS         6000", "NROWS         40000")},
      {"endsAfterM", worked.substr(0, worked.rfind('M') + 1)},
      {"zeroStep", replace("XDIM          0.00833333333333", "XDIM          0")},
      {"comma", replace("0.00833333333333\r\nYDIM", "0,00833333333333\r\nYDIM")},
  };
  const std::string good = MakeTile("GOOD", kWorkedHeader);
  for (const auto& c : cases) {
    Load(good);
    ASSERT_TRUE(TileShown()) << c.name;
    form.setWindowTitle("Orolith-/tmp/out.txt");
    form.SetStatusPanel(0, "/tmp/out.txt");
    form.ToASCII->setEnabled(true);
    Load(MakeTile(c.name, c.header));
    EXPECT_EQ(form.windowTitle(), "Orolith") << c.name;
    EXPECT_EQ(form.Label1->Caption(), "") << c.name;
    EXPECT_EQ(form.Label2->Caption(), "") << c.name;
    EXPECT_FALSE(AnySpinShown()) << c.name;
    EXPECT_EQ(form.StatusPanel(1), "") << c.name;
    EXPECT_EQ(form.StatusPanel(0), "/tmp/out.txt") << c.name;
    EXPECT_TRUE(form.ToASCII->isEnabled()) << c.name;
  }
  // A directory without a header or tiles, and the root directory.
  std::filesystem::create_directories(tmp / "EMPTY");
  for (const std::string& dir : {tmp / "EMPTY", std::string("/")}) {
    Load(good);
    Load(dir);
    EXPECT_FALSE(AnySpinShown()) << dir;
  }
  EXPECT_TRUE(dialogs.Boxes().empty());
  // After a failure a good tile shows everything again.
  Load(good);
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 6000 and Cols 4800");
}

TEST_F(Window, SampleTileShowsItsBounds) {
  Load(std::string(OROLITH_SAMPLES_DIR) + "/LUX30");
  ASSERT_TRUE(TileShown());
  EXPECT_EQ(form.TileHeader.NumRow, 90);
  EXPECT_EQ(form.TileHeader.NumCol, 95);
  EXPECT_EQ(form.seLat1->Value(), static_cast<float>(50.1875));
  EXPECT_EQ(form.seLon1->Value(), static_cast<float>(5.745833333333333));
  EXPECT_EQ(form.seLat2->Value(), static_cast<float>(50.1875L - 90 * 0.00833333333333L));
  EXPECT_EQ(form.seLon2->Value(), static_cast<float>(95 * 0.00833333333333L + 5.745833333333333L));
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
  EXPECT_EQ(form.seLat1->Increment(), static_cast<float>(0.005L * 100));
  EXPECT_EQ(form.seLon2->Increment(), static_cast<float>(0.00833333333333L * 100));
  QTest::mouseClick(form.cb10x, Qt::LeftButton);
  EXPECT_TRUE(form.cb10x->isChecked());
  EXPECT_FALSE(form.cb100x->isChecked());
  EXPECT_EQ(form.seLat2->Increment(), static_cast<float>(0.005L * 10));
  EXPECT_EQ(form.seLon1->Increment(), static_cast<float>(0.00833333333333L * 10));
  form.cb10x->SetChecked(false);
  EXPECT_EQ(form.seLat1->Increment(), 0.005f);
  EXPECT_EQ(form.seLon1->Increment(), static_cast<float>(0.00833333333333));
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

TEST_F(Window, DriveChangeKeepsTheTile) {
  Load(MakeTile("W6000", kWorkedHeader));
  form.DriveComboBox1->ShowDriveOf("/");
  form.DriveComboBox1Change();
  EXPECT_EQ(form.DOTree->Directory(), form.DriveComboBox1->Drive());
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.StatusPanel(1), "28800000 pt");
}

TEST_F(Window, AboutBoxIsModalCentredAndClosesWithOk) {
  int shown = 0;
  SetModalRunner([&](QDialog& box) {
    ++shown;
    auto& about = dynamic_cast<TAboutBox&>(box);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), FormScale(about.font()).Size(286, 213));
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
