// Every text of the main window and the About box fits its control, with
// Qt's default font and with a user's larger one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>

#include "app/gui/About.h"
#include "app/gui/DirectoryTree.h"
#include "app/gui/FormScale.h"
#include "app/gui/Main.h"
#include "platform/gui/CheckBox.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

// The part of w's rectangle, in w's coordinates, that its ancestors leave
// visible: a frame's bevel counts as covering.
QRect VisibleRect(const QWidget& w) {
  QRect visible = w.rect();
  QPoint offset(0, 0);  // w's origin in the current ancestor's coordinates
  for (const QWidget* child = &w; !child->isWindow(); child = child->parentWidget()) {
    offset += child->pos();
    const QWidget* parent = child->parentWidget();
    visible &= parent->contentsRect().translated(-offset);
  }
  return visible;
}

std::string Describe(const QWidget& w, const QString& text) {
  return w.metaObject()->className() + std::string(" '") + text.toStdString() + "'";
}

// Where the text is drawn, in w's coordinates, and how much room it needs.
struct TextPlace {
  QRect area;
  QSize needed;
};

TextPlace PlaceOf(const QLabel& label) {
  const QFontMetrics metrics(label.font());
  const QSize needed = metrics.size(0, label.text());
  return {QStyle::alignedRect(label.layoutDirection(), label.alignment(), needed, label.contentsRect()), needed};
}

TextPlace PlaceOf(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const bool checkBox = qobject_cast<const QCheckBox*>(&button) != nullptr;
  const QRect area = button.style()->subElementRect(
      checkBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button);
  return {area, QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text())};
}

void ExpectFits(const QWidget& w, const QString& text, const TextPlace& place) {
  SCOPED_TRACE(Describe(w, text));
  EXPECT_GE(place.area.width(), place.needed.width());
  EXPECT_GE(place.area.height(), place.needed.height());
  const QRect visible = VisibleRect(w);
  EXPECT_GE(visible.right(), place.area.left() + place.needed.width() - 1);
  EXPECT_GE(visible.bottom(), place.area.top() + place.needed.height() - 1);
  EXPECT_LE(visible.left(), place.area.left());
  EXPECT_LE(visible.top(), place.area.top());
}

// Every shown label, check box and button below root whose text is not empty.
int ExpectAllTextsFit(const QWidget& root) {
  int checked = 0;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
    ExpectFits(*label, label->text(), PlaceOf(*label));
    ++checked;
  }
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&root) || button->text().isEmpty()) continue;
    ExpectFits(*button, button->text(), PlaceOf(*button));
    ++checked;
  }
  return checked;
}

TEST(FormScale, ControlsThatTouchInTheDesignStillTouch) {
  // The design's spin edits: 72+89 = 161 is where a neighbour would start.
  for (double factor : {1.0, 1.234, 1.3, 1.5, 1.646, 2.25}) {
    SCOPED_TRACE(factor);
    const FormScale scale(factor, factor);
    const QRect left = scale.Rect(72, 11, 89, 22), right = scale.Rect(161, 33, 89, 22);
    EXPECT_EQ(left.right() + 1, right.left());
    EXPECT_EQ(left.bottom() + 1, right.top());
    EXPECT_EQ(scale.Rect(0, 0, 387, 258).size(), scale.Size(387, 258));
  }
}

// 0 for Qt's default font, else the pixel size of the user's font.
class TextFit : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() != 0) {
      QFont font = QApplication::font();
      font.setPixelSize(GetParam());
      QApplication::setFont(font);
    }
    form = std::make_unique<TForm1>();
  }
  void TearDown() override {
    form.reset();
    QApplication::setFont(defaultFont);
  }

  const QFont defaultFont = QApplication::font();
  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  std::unique_ptr<TForm1> form;

  // The window shows its texts in the user's font, not one of its own.
  void ExpectUsersFont(const QWidget& w) {
    EXPECT_EQ(QFontInfo(w.font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
    if (GetParam() != 0) {
      EXPECT_EQ(QFontInfo(w.font()).pixelSize(), GetParam());
    }
  }
};

TEST_P(TextFit, MainWindowWithTheSampleTile) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  test::LoadTile(*form, test::kSampleTileDir);
  dialogs.saveAnswers.push_back(tmp / "Output.txt");
  form->Saveas1Click();
  ASSERT_TRUE(form->cb100x->isVisible());
  ASSERT_EQ(form->StatusPanel(1), "8550 pt");
  QApplication::processEvents();

  // The summary, the selection size, x10 and x100, and both status panels.
  EXPECT_GE(ExpectAllTextsFit(*form), 6);
  ExpectUsersFont(*form->Label1->Label());

  // The seven lines of the summary stay in their panel, above the selection size.
  const QRect summary(form->Label1->mapTo(form->Panel1, QPoint(0, 0)), form->Label1->size());
  EXPECT_TRUE(form->Panel1->contentsRect().contains(summary));
  EXPECT_LE(summary.bottom(), form->Label2->y());
  EXPECT_EQ(form->Label1->Label()->text().count('\n'), 6);

  // The menu bar shows every title itself, none in an overflow menu.
  const QMenuBar* bar = form->menuBar();
  for (QAction* menu : bar->actions()) {
    SCOPED_TRACE(menu->text().toStdString());
    const QRect place = bar->actionGeometry(menu);
    EXPECT_FALSE(place.isEmpty());
    EXPECT_TRUE(bar->rect().contains(place));
  }
  for (const QToolButton* extension : bar->findChildren<QToolButton*>()) EXPECT_FALSE(extension->isVisible());

  // The window is fixed at the size its font gives the layout (the sizes
  // themselves: WindowLayout).
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

// A set of four 1" SRTM tiles: its steps take 18 significant digits, and
// the summary still shows whole in the user's font, in its panel above the
// selection size: the panel and the window grow for it, the panels below
// and beside follow, and a tile whose summary fits takes them back.
TEST_P(TextFit, MainWindowWithASetOfOneSecondTiles) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QSize designed = form->size();
  const std::string set = tmp / "SRTM1";
  std::filesystem::create_directories(set);
  for (const char* name : {"N49E006.hgt", "N49E007.hgt", "N50E006.hgt", "N50E007.hgt"}) {
    test::WriteFile(set + "/" + name, "");
    std::filesystem::resize_file(set + "/" + name, 2 * 3601 * 3601);  // sparse: zeros that take no room
  }
  test::LoadTile(*form, set);
  ASSERT_NE(form->Label1->Caption().find("Step latitude         0.000277777777777778 deg\r"), std::string::npos);
  QApplication::processEvents();
  EXPECT_GE(ExpectAllTextsFit(*form), 6);
  const QRect summary(form->Label1->mapTo(form->Panel1, QPoint(0, 0)), form->Label1->size());
  EXPECT_TRUE(form->Panel1->contentsRect().contains(summary));
  EXPECT_LE(summary.bottom(), form->Label2->y());
  ExpectUsersFont(*form->Label1->Label());
  EXPECT_GE(form->width(), designed.width());
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  const QRect client = form->centralWidget()->rect();
  for (const QWidget* w : {static_cast<const QWidget*>(form->Panel1), static_cast<const QWidget*>(form->Panel2),
                           static_cast<const QWidget*>(form->ProgressBar1), static_cast<const QWidget*>(form->DOTree)})
    EXPECT_TRUE(client.contains(w->geometry()));
  EXPECT_LT(form->Panel1->geometry().bottom(), form->Panel2->geometry().top());
  EXPECT_EQ(form->Panel2->width(), form->Panel1->width());
  EXPECT_TRUE(form->Panel2->rect().contains(form->seLon2->geometry()));

  test::LoadTile(*form, test::kSampleTileDir);
  QApplication::processEvents();
  EXPECT_EQ(form->size(), designed);
}

TEST_P(TextFit, OutlineNamedAboveThePanels) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  test::LoadTile(*form, test::kSampleTileDir);
  const std::string polygon = R"({"type":"Polygon","coordinates":[[[5.95,49.6],[6.15,49.6],[6.15,49.8],[5.95,49.6]]]})";
  // A name that fits, and one far longer than the panel is wide.
  for (const char* name : {"catchment.geojson", "the catchment of the upper Alzette and its tributaries.geojson"}) {
    SCOPED_TRACE(name);
    const std::string file = tmp / name;
    test::WriteFile(file, polygon);
    dialogs.openAnswers.push_back(file);
    form->OpenOutline1Click();
    ASSERT_TRUE(form->CurrentOutline());
    ASSERT_TRUE(form->lblOutline->isVisible());
    QApplication::processEvents();
    const QString shown = form->lblOutline->text();
    EXPECT_TRUE(shown.startsWith("Outline: ")) << shown.toStdString();
    EXPECT_EQ(shown.endsWith(QString(name)), std::string(name).size() < 20) << shown.toStdString();
    // The summary, the selection size, the outline, x10, x100 and the points.
    EXPECT_GE(ExpectAllTextsFit(*form), 6);
    ExpectUsersFont(*form->lblOutline);
    // In the band between the menu and the panels, over none of them.
    const QRect place = form->lblOutline->geometry();
    for (const QWidget* w : {static_cast<const QWidget*>(form->DOTree), static_cast<const QWidget*>(form->Panel1),
                             static_cast<const QWidget*>(form->Panel2)})
      EXPECT_FALSE(place.intersects(w->geometry()));
    EXPECT_TRUE(form->centralWidget()->rect().contains(place));
  }
}

TEST_P(TextFit, AboutBox) {
  TAboutBox box(form.get());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The credit line, the date and OK.
  EXPECT_GE(ExpectAllTextsFit(box), 3);
  ExpectUsersFont(*box.Label1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextFit, ::testing::Values(0, 10, 13, 16, 24),
                         [](const auto& info) { return info.param == 0 ? std::string("DefaultFont")
                                                                        : std::to_string(info.param) + "px"; });

}  // namespace
}  // namespace orolith
