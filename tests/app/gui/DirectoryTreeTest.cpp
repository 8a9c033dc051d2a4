// The narrow directory tree keeps the loaded tile's name in view, and shows a
// name it cuts in a tool tip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileSystemModel>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <filesystem>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"

namespace orolith {
namespace {

class Tree : public ::testing::Test {
 protected:
  // A tile a few folders down, beside folders whose names are far wider than
  // the tree: the tree's one column is as wide as the widest of them.
  void SetUp() override {
    const std::string deep = tmp / "survey/2024/region/west";
    std::filesystem::create_directories(deep);
    for (const char* name : {"an-archive-of-older-surveys-whose-name-is-far-wider-than-the-tree",
                             "another-folder-with-a-name-that-goes-on-and-on-and-on-and-on"})
      std::filesystem::create_directories(tmp / ("survey/2024/region/" + std::string(name)));
    DemTileHeader h;
    h.NumRow = 4;
    h.NumCol = 4;
    h.UpperLeftLat = 50;
    h.UpperLeftLon = 6;
    h.StepLat = h.StepLon = 0.25;
    tile = bench::WriteTile(deep, "N50E006", h, [](int r, int k) { return r + k; });
    form.show();
  }

  QModelIndex TileIndex() const {
    return static_cast<QFileSystemModel*>(form.DOTree->model())->index(QString::fromStdString(tile));
  }
  // Where the tile's row starts in the tree's viewport, once the tree has
  // opened down to it and the scroll, which follows the layout, has brought
  // the name whole into view; a slow machine (the thread sanitizer's) takes
  // longer than any fixed wait. When it never does, the callers' checks say so.
  int NameStart() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return TileIndex().isValid() && form.DOTree->isExpanded(TileIndex().parent()); },
                                10000));
    (void)QTest::qWaitFor(
        [&] {
          const int left = form.DOTree->visualRect(TileIndex()).left();
          return left >= 0 &&
                 left + form.DOTree->sizeHintForIndex(TileIndex()).width() <= form.DOTree->viewport()->width();
        },
        10000);
    return form.DOTree->visualRect(TileIndex()).left();
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  std::string tile;
  TForm1 form;
};

TEST_F(Tree, StartedOnATileItsNameShows) {
  form.OpenTile(QString::fromStdString(tile));
  ASSERT_TRUE(form.seLat1->isVisibleTo(&form));
  const int start = NameStart();
  const int width = form.DOTree->viewport()->width();
  // The whole name is in the tree, not off to either side.
  EXPECT_GE(start, 0);
  EXPECT_LE(start + form.DOTree->sizeHintForIndex(TileIndex()).width(), width);
  EXPECT_GT(form.DOTree->horizontalScrollBar()->maximum(), 0);  // the wide names do need a scroll bar
}

TEST_F(Tree, AfterADoubleClickTheNameIsBroughtBackIntoView) {
  form.DOTree->SetDirectory(QString::fromStdString(tile));
  NameStart();
  form.DOTree->horizontalScrollBar()->setValue(form.DOTree->horizontalScrollBar()->maximum());
  ASSERT_LT(form.DOTree->visualRect(TileIndex()).left(), 0);  // scrolled away by the user
  form.DOTreeDblClick();
  const QRect shown = form.DOTree->visualRect(TileIndex());
  EXPECT_GE(shown.left(), 0);
  EXPECT_LE(shown.left() + form.DOTree->sizeHintForIndex(TileIndex()).width(), form.DOTree->viewport()->width());
}

TEST_F(Tree, ANameTheTreeCutsShowsWholeInAToolTip) {
  form.OpenTile(QString::fromStdString(tile));
  NameStart();
  const QPoint onTile = form.DOTree->visualRect(TileIndex()).topLeft() + QPoint(2, 2);
  EXPECT_EQ(form.DOTree->CutNameAt(onTile), "");  // shown whole

  auto* model = static_cast<QFileSystemModel*>(form.DOTree->model());
  const QModelIndex wide = model->index(
      QString::fromStdString(tmp / "survey/2024/region/an-archive-of-older-surveys-whose-name-is-far-wider-than-the-tree"));
  ASSERT_TRUE(wide.isValid());
  form.DOTree->scrollTo(wide);
  form.DOTree->horizontalScrollBar()->setValue(0);
  const QPoint onWide = form.DOTree->visualRect(wide).center();
  EXPECT_EQ(form.DOTree->CutNameAt(onWide), "an-archive-of-older-surveys-whose-name-is-far-wider-than-the-tree");

  QHelpEvent help(QEvent::ToolTip, onWide, form.DOTree->viewport()->mapToGlobal(onWide));
  QApplication::sendEvent(form.DOTree->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "an-archive-of-older-surveys-whose-name-is-far-wider-than-the-tree");
  QToolTip::hideText();
}

}  // namespace
}  // namespace orolith
