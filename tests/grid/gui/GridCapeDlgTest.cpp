// The grid header dialog: its five lines, its layout, its keys, and the
// component operation that shows it.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include "tests/grid/GridTestSupport.h"
#include "grid/gui/GridCapeDlg.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/NumberFormat.h"
#include "platform/gui/QtDialogs.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// Returns a label's text as a std::string so it can be compared with literals.
std::string Text(const QLabel* label) { return label->text().toStdString(); }

// The fractions .25, .5 and .75 print exactly at three decimals. The steps are set directly:
// MakeCape would derive StepX as 30 / 360.
rcGridCape ExampleCape() {
  rcGridCape c;
  c.NumCol = 361;
  c.NumRow = 241;
  c.MinX = 20;
  c.MaxX = 50;
  c.MinY = -5.25;
  c.MaxY = 123456.5;
  c.MinZ = -12.5;
  c.MaxZ = 2345.75;
  c.StepX = 0.5;
  c.StepY = 0.25;
  return c;
}

TEST(TCaptionDlg, FiveLinesWithAPointWhateverTheLocale) {
  // Every check in the loop is an EXPECT, so a mismatch does not skip restoring the separator at
  // the end.
  const char saved = orolith::DecimalSeparator();
  for (char separator : {'.', ','}) {
    orolith::SetDecimalSeparator(separator);
    TCaptionDlg dlg;
    dlg.SetGridCaptionToDialog(ExampleCape());
    EXPECT_EQ(Text(dlg.lblSizeInfo), "Coll= 361    Row= 241");
    EXPECT_EQ(Text(dlg.lblXInfo), "Coord X:    20.000     50.000 km");
    EXPECT_EQ(Text(dlg.lblYInfo), "Coord Y:    -5.250  123456.500 km");
    EXPECT_EQ(Text(dlg.lblZInfo), "Coord Z:   -12.500   2345.750 units");
    EXPECT_EQ(Text(dlg.lblStepInfo), "Step X= 0.500   Step Y= 0.250 km");
    // Each label fits its text.
    EXPECT_EQ(dlg.lblXInfo->size(), dlg.lblXInfo->sizeHint());
  }
  orolith::SetDecimalSeparator(saved);
}

// 1e38 prints as 1.000E+38 while 6e35 prints in fixed point with 36 integer digits, so the switch
// to scientific form comes between those magnitudes. The step 12345.678 keeps its three decimals.
TEST(TCaptionDlg, HugeValuesInScientificForm) {
  rcGridCape c = ExampleCape();
  c.MinZ = 1e38;  // the height range of a grid without values
  c.MaxZ = -1e38;
  c.MinX = 1.70141e38;
  c.MaxX = 6e35;  // still fixed point
  c.StepX = 12345.678;
  TCaptionDlg dlg;
  dlg.SetGridCaptionToDialog(c);
  EXPECT_EQ(Text(dlg.lblZInfo), "Coord Z: 1.000E+38  -1.000E+38 units");
  EXPECT_EQ(Text(dlg.lblXInfo).substr(0, 20), "Coord X: 1.701E+38  ");
  EXPECT_EQ(Text(dlg.lblXInfo).size(), 20 + 36 + 4 + 3);  // 36 integer digits, ".000", " km"
  EXPECT_EQ(Text(dlg.lblStepInfo), "Step X= 12345.678   Step Y= 0.250 km");
}

TEST(TCaptionDlg, Layout) {
  TCaptionDlg dlg;
  EXPECT_EQ(dlg.objectName(), "CaptionDlg");
  EXPECT_EQ(dlg.windowTitle(), "Grid Caption");
  EXPECT_EQ(dlg.pos(), QPoint(222, 193));
  EXPECT_EQ(dlg.size(), QSize(250, 114));
  // Equal minimum and maximum sizes keep the dialog from being resized.
  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
  EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // The families asked for (MS Sans Serif, Arial) may be missing here: what
  // counts is the size the text is drawn at.
  EXPECT_EQ(QFontInfo(dlg.font()).pixelSize(), 11);
  EXPECT_EQ(dlg.palette().color(QPalette::Window), dlg.palette().color(QPalette::Button));
  EXPECT_EQ(dlg.Panel1->geometry(), QRect(8, 8, 233, 97));
  EXPECT_EQ(dlg.Panel1->frameShadow(), QFrame::Sunken);
  const QLabel* labels[] = {dlg.lblSizeInfo, dlg.lblXInfo, dlg.lblYInfo, dlg.lblZInfo, dlg.lblStepInfo};
  // The five labels sit inside Panel1 at x = 8, 16 pixels apart: y = 8, 24, 40, 56 and 72.
  int top = 8;
  for (const QLabel* label : labels) {
    EXPECT_EQ(label->parentWidget(), dlg.Panel1);
    EXPECT_EQ(label->pos(), QPoint(8, top));
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 13);
    EXPECT_FALSE(label->font().bold() || label->font().italic());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    top += 16;
  }
}

TEST(TCaptionDlg, OnlyEscapeCloses) {
  TCaptionDlg dlg;
  dlg.show();
  // Keys are sent only once the window is exposed, so a label that stays visible shows the key was
  // refused rather than never delivered.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_A, Qt::Key_Space}) {
    QTest::keyClick(&dlg, key);
    EXPECT_TRUE(dlg.isVisible()) << key;
  }
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
}

TEST(GetGridCapeDlg, ShowsTheHeaderReadAgainUnderTheGridsName) {
  TempDir dir;
  TGSGrid grid(nullptr);
  grid.GridName = dir / "tile.grd";
  // The header holds counts and ranges but no steps. The steps shown are derived from them: (21 -
  // 20) / (3 - 1) = 0.5 and (0 - (-4)) / (5 - 1) = 1.
  WriteFile(grid.GridName, GridBytes(MakeCape(3, 5, 20, 21, -4, 0), std::vector<std::uint32_t>(15, 0)));
  ASSERT_TRUE(grid.OpenGSGrid());
  grid.Cape = rcGridCape{};  // shown is what the file says
  int shown = 0;
  // The runner takes the place of the modal loop. It checks the dialog, shows that Return leaves
  // it open and Escape closes it, and returns its result.
  orolith::SetModalRunner([&](QDialog& box) {
    ++shown;
    auto& dlg = dynamic_cast<TCaptionDlg&>(box);
    EXPECT_EQ(dlg.windowTitle().toStdString(), grid.GridName);
    EXPECT_EQ(Text(dlg.lblSizeInfo), "Coll= 3    Row= 5");
    EXPECT_EQ(Text(dlg.lblYInfo), "Coord Y:    -4.000      0.000 km");
    EXPECT_EQ(Text(dlg.lblZInfo), "Coord Z:     0.000      0.000 units");
    EXPECT_EQ(Text(dlg.lblStepInfo), "Step X= 0.500   Step Y= 1.000 km");
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    return dlg.result();
  });
  grid.GetGridCapeDlg();
  // Resetting the runner to empty keeps it from reaching later tests.
  orolith::SetModalRunner({});
  EXPECT_EQ(shown, 1);
  // The header reread from the file is left in Cape, and the grid stays open.
  EXPECT_EQ(grid.Cape.NumRow, 5);
  EXPECT_TRUE(grid.Opened());
}

}  // namespace

}  // namespace orolith
