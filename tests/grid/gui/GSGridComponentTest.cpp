// The component as hosts with windows see it: owner, own progress bar,
// dialogs, warnings, destruction with an open grid.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/grid/GridTestSupport.h"
#include "grid/gui/cmGSGrid.h"
#include "tests/support/ScriptedDialogs.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::ReadFile;
using orolith::test::ScriptedDialogs;
using orolith::test::TempDir;

// A 2 x 2 grid of zeros at path, made by the engine.
bool MakeZeroGrid(const std::string& path) {
  // The file is written by GridFile rather than by the component, so the component tests that open
  // it read bytes produced by separate code; the result tells whether the file was made.
  GridFile maker;
  maker.GridName = path;
  maker.Cape = MakeCape(2, 2, 0, 1, 0, 1);
  return maker.GSGridInitZero();
}

// A new component is parented to the QObject it is given, is closed, is in stream mode, has no
// name and has a zeroed header, and it carries a progress bar of its own whose widget has no
// parent widget.
TEST(TGSGrid, StartsClosedInStreamModeWithABarOfItsOwn) {
  QObject owner;
  // Qt's parent link makes owner delete the grid when owner leaves scope, so there is no delete
  // here.
  auto* grid = new TGSGrid(&owner);
  EXPECT_EQ(grid->parent(), &owner);
  EXPECT_FALSE(grid->Opened());
  EXPECT_FALSE(grid->Mapped());
  EXPECT_FALSE(grid->NeedZDiv1000);
  EXPECT_TRUE(grid->GridName.empty());
  EXPECT_EQ(grid->Cape.NumCol, 0);
  EXPECT_EQ(+grid->Cape.MaxX, 0);
  ASSERT_NE(grid->ProgressBar(), nullptr);
  QProgressBar* widget = grid->OwnProgressBarWidget();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->parentWidget(), nullptr);

  // GSGridInit drives the real widget, which never shows up as a window.
  TempDir dir;
  grid->GridName = dir / "c.grd";
  grid->Cape = MakeCape(2, 3, 0, 1, 0, 2);
  ASSERT_TRUE(grid->GSGridInit());
  // A 2 x 3 grid has 6 nodes, so the bar's range ends at 6 and the bar finishes there.
  EXPECT_EQ(widget->maximum(), 6);
  EXPECT_EQ(widget->value(), 6);
  EXPECT_TRUE(widget->isHidden());
  EXPECT_TRUE(widget->testAttribute(Qt::WA_DontShowOnScreen));
  // The file is 80 bytes: a 4-byte id, two 2-byte counts and six 8-byte doubles make a 56-byte
  // header, followed by 6 nodes of 4 bytes each.
  EXPECT_EQ(std::filesystem::file_size(grid->GridName), 80u);
}

// The widget is made only after the run has finished, yet it is set from the bar's recorded state:
// range 0 to 6 and value 6. It is still kept off screen.
TEST(TGSGrid, OwnBarsWidgetAskedForLateShowsWhatTheBarWentThrough) {
  TGSGrid grid(nullptr);
  TempDir dir;
  grid.GridName = dir / "l.grd";
  grid.Cape = MakeCape(2, 3, 0, 1, 0, 2);
  ASSERT_TRUE(grid.GSGridInit());
  EXPECT_EQ(grid.ProgressBar()->Position(), 6);
  QProgressBar* widget = grid.OwnProgressBarWidget();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->minimum(), 0);
  EXPECT_EQ(widget->maximum(), 6);
  EXPECT_EQ(widget->value(), 6);
  EXPECT_TRUE(widget->isHidden());
  EXPECT_TRUE(widget->testAttribute(Qt::WA_DontShowOnScreen));
  EXPECT_EQ(grid.OwnProgressBarWidget(), widget);  // made once
}

// Once SetProgressBar is given a host bar, a 3 x 3 run reports its 9 nodes there. The component's
// own widget keeps the range and value it already had.
TEST(TGSGrid, HostBarReplacesItsOwn) {
  TGSGrid grid(nullptr);
  RecordingBar bar;
  grid.SetProgressBar(&bar);
  TempDir dir;
  grid.GridName = dir / "h.grd";
  grid.Cape = MakeCape(3, 3, 0, 1, 0, 1);
  ASSERT_TRUE(grid.GSGridInitZero());
  EXPECT_EQ(bar.Position(), 9);
  EXPECT_EQ(grid.OwnProgressBarWidget()->maximum(), 100);  // untouched
  EXPECT_EQ(grid.OwnProgressBarWidget()->value(), 0);
}

TEST(TGSGrid, SaveDialogSettingsAnswerAndCancel) {
  ScriptedDialogs dialogs;
  TGSGrid grid(nullptr);
  grid.GridName = "before.grd";
  // The scripted dialogs record every file dialog, including a cancelled one, which is why two are
  // counted and index 1 is the accepted save.
  EXPECT_FALSE(grid.SaveGSGridDlg("Save GS Grid As..."));  // an empty queue cancels
  EXPECT_EQ(grid.GridName, "before.grd");
  dialogs.saveAnswers.push_back("/tmp/out.grd");
  EXPECT_TRUE(grid.SaveGSGridDlg("Save GS Grid As..."));
  EXPECT_EQ(grid.GridName, "/tmp/out.grd");
  // Choosing a name for saving only sets GridName and opens nothing.
  EXPECT_FALSE(grid.Opened());
  ASSERT_EQ(dialogs.fileDialogs.size(), 2u);
  const auto& o = dialogs.fileDialogs[1];
  EXPECT_EQ(o.title, "Save GS Grid As...");
  EXPECT_EQ(o.filter, "Golden Software Grid (*.grd)|*.grd|All Files|*.*");
  EXPECT_EQ(o.defaultExt, "grd");
  EXPECT_TRUE(o.initialName.empty());
  EXPECT_TRUE(o.overwritePrompt);
  EXPECT_TRUE(o.hideReadOnly);
}

TEST(TGSGrid, OpenDialogOpensTheChosenGrid) {
  ScriptedDialogs dialogs;
  TempDir dir;
  const std::string path = dir / "o.grd";
  ASSERT_TRUE(MakeZeroGrid(path));
  // The cancelled dialog and the accepted one are checked in both modes, each time on a fresh
  // component.
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    TGSGrid grid(nullptr);
    grid.SetMapped(mapped);
    EXPECT_FALSE(grid.OpenGSGridDlg("Open"));
    EXPECT_TRUE(grid.GridName.empty());
    EXPECT_FALSE(grid.Opened());
    dialogs.openAnswers.push_back(path);
    EXPECT_TRUE(grid.OpenGSGridDlg("Open"));
    EXPECT_EQ(grid.GridName, path);
    EXPECT_TRUE(grid.Opened());
    EXPECT_TRUE(grid.TestGrid());
    const auto& o = dialogs.fileDialogs.back();
    EXPECT_EQ(o.title, "Open");
    EXPECT_EQ(o.filter, "Golden Software Grid (*.grd)|*.grd|All Files|*.*");
    EXPECT_EQ(o.defaultExt, "grd");
    EXPECT_FALSE(o.overwritePrompt);
    EXPECT_TRUE(o.hideReadOnly);
  }
  // In mapped mode a missing file makes the open fail, but GridName already holds the chosen path.
  TGSGrid mappedMissing(nullptr);
  mappedMissing.SetMapped(true);
  dialogs.openAnswers.push_back(dir / "missing.grd");
  EXPECT_FALSE(mappedMissing.OpenGSGridDlg("Open"));
  EXPECT_EQ(mappedMissing.GridName, dir / "missing.grd");
}

TEST(TGSGrid, ErrorMessagesAreWarningsAboutTheGrid) {
  ScriptedDialogs dialogs;
  TGSGrid grid(nullptr);
  grid.GridName = "C:/maps/x.grd";
  // Of the five ids, two produce a box and the rest show nothing. Both boxes are warnings, and the
  // whole text is compared.
  for (int id : {0, 1, 2, 3, -1}) grid.ErrorMessage(id);
  auto boxes = dialogs.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, "warning");
  EXPECT_EQ(boxes[0].text, "Grid C:/maps/x.grd can not be opened.");
  EXPECT_EQ(boxes[1].kind, "warning");
  EXPECT_EQ(boxes[1].text, "Grid C:/maps/x.grd is not GS Surfer 6 binar");
}

// For each of the three ways of closing, the two refused steps appear as error boxes, in order,
// and only those boxes. shownSince counts only the errors raised after the current pass began.
TEST(TGSGrid, EveryCloseShowsWhatFailedInErrorBoxes) {
  ScriptedDialogs dialogs;
  TempDir dir;
  const std::string path = dir / "f.grd";
  ASSERT_TRUE(MakeZeroGrid(path));
  const std::vector<std::string> failures = {"No Unmapping File", "No Closing"};
  // Its own close, the close that ends the XYZ export, and destruction.
  for (const std::string way : {"CloseGSGrid", "GridToDatDlg", "destruction"}) {
    SCOPED_TRACE(way);
    const std::size_t before = dialogs.Errors().size();
    auto shownSince = [&] {
      const std::vector<std::string> all = dialogs.Errors();
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    {
      CloseFailingGrid<TGSGrid> grid(nullptr);
      grid.GridName = path;
      grid.SetMapped(true);
      ASSERT_TRUE(grid.OpenGSGrid());
      // From this point, unmapping and closing the descriptor are both refused at close time.
      grid.BreakClose();
      if (way == "CloseGSGrid") {
        EXPECT_NO_THROW(grid.CloseGSGrid());
      } else if (way == "GridToDatDlg") {
        dialogs.saveAnswers.push_back(dir / "f.txt");
        EXPECT_TRUE(grid.GridToDatDlg());
      }
      if (way != "destruction") {
        EXPECT_FALSE(grid.Opened());
        EXPECT_EQ(shownSince(), failures);
        // Failures that have been shown are cleared, so TakeCloseFailures returns nothing
        // afterwards.
        EXPECT_TRUE(grid.TakeCloseFailures().empty());  // shown, so no longer pending
      } else {
        // The grid is still open, so no close has run yet and nothing has been shown.
        EXPECT_TRUE(shownSince().empty());
      }
    }
    // On destruction, ~CloseFailingGrid releases the real view and descriptor first, and then the
    // component's own destruction closes against the broken ones. For the other two ways the grid
    // is already closed, so the list stays the same.
    EXPECT_EQ(shownSince(), failures);
  }
}

TEST(TGSGrid, DestroyingTheOwnerClosesAnOpenGrid) {
  ScriptedDialogs dialogs;
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    TempDir dir;
    const std::string path = dir / "d.grd";
    {
      // Destroying owner when the block ends deletes the grid through Qt's parent link, and that
      // deletion closes the grid.
      auto owner = std::make_unique<QObject>();
      auto* grid = new TGSGrid(owner.get());
      grid->GridName = path;
      grid->Cape = MakeCape(2, 2, 0, 1, 0, 1);
      grid->SetMapped(mapped);
      ASSERT_TRUE(grid->GSGridInit());
      ASSERT_TRUE(grid->OpenGSGrid());
      grid->SetNode(1, 1, 5.0f);
    }
    // Stream mode: the node was written out at the close. Mapped mode: the
    // working copy was never copied back, so the file is as created.
    std::string bytes = ReadFile(path);
    // The file is 72 bytes: a 56-byte header plus 2 x 2 nodes of 4 bytes. The first node comes
    // right after the header, at offset 56.
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(U32At(bytes, 56), mapped ? 0x7EFFFFEEu : FloatBits(5.0f));
    // The file is no longer held: it can be opened again at once.
    GridFile again;
    again.GridName = path;
    again.SetMapped(mapped);
    EXPECT_TRUE(again.OpenGSGrid());
  }
  // In neither mode did the close or the destruction raise a box.
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace

}  // namespace orolith
