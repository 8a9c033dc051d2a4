// What the program remembers between runs, each run a window and settings of
// its own on one settings file in a scratch directory: window places, the
// preview, the recent tiles and the file dialogs' folders; settings that
// cannot be read or written; and tiles dropped on either window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "app/gui/TilePreview.h"
#include "app/qt/ProgramSettings.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/gui/CheckBox.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"

namespace orolith {
namespace {

class Remembering : public ::testing::Test {
 protected:
  std::string MakeTile(const std::string& name) {
    return bench::WriteTile(tmp.Path().string(), name, test::SmallTileHeader(6, 8),
                            [](int r, int k) { return r * k; });
  }
  bool NothingLoaded(const TForm1& form) const {
    return form.windowTitle() == "Orolith" && form.Label1->Caption().empty() &&
           !form.seLat1->isVisibleTo(&form) && !form.cb10x->isChecked() && !form.cb100x->isChecked() &&
           form.seLat1->text() == "0";
  }
  static QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text();
    return texts;
  }
  std::vector<test::ShownBox> Warnings() const {
    std::vector<test::ShownBox> out;
    for (const test::ShownBox& b : dialogs.Boxes())
      if (b.kind == "warning") out.push_back(b);
    return out;
  }

  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  const QString file = QString::fromStdString(tmp / "Orolith.conf");
};

// The user's place for settings is, in these tests, one of the test run's own.
TEST_F(Remembering, TheProgramsSettingsLieInTheUsualPlace) {
  const QString config = qEnvironmentVariable("OROLITH_TEST_CONFIG_DIR");
  ASSERT_FALSE(config.isEmpty());
  EXPECT_EQ(ProgramSettings().FileName(), config + "/Orolith/Orolith.conf");
}

TEST_F(Remembering, WindowsPreviewAndRecentTilesComeBackButNotTheTile) {
  const std::string tile = MakeTile("TILE");
  QRect mainPlace, previewPlace;
  {
    ProgramSettings settings(file);
    TForm1 form;
    form.UseSettings(&settings);
    EXPECT_EQ(form.Preview(), nullptr);  // nothing remembered yet
    EXPECT_FALSE(form.RecentTiles1->menuAction()->isEnabled());
    form.show();
    form.move(333, 222);
    form.OpenTile(QString::fromStdString(tile));
    form.TilePreview1Click();
    form.Preview()->setGeometry(640, 120, 520, 410);
    QCoreApplication::processEvents();
    mainPlace = form.geometry();
    previewPlace = form.Preview()->geometry();
    form.close();
  }
  {
    ProgramSettings settings(file);
    TForm1 form;
    form.UseSettings(&settings);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.geometry(), mainPlace);
    ASSERT_NE(form.Preview(), nullptr);
    EXPECT_TRUE(form.Preview()->isVisible());
    EXPECT_EQ(form.Preview()->geometry(), previewPlace);
    EXPECT_EQ(form.RecentTiles(), std::vector<std::string>{tile});
    EXPECT_EQ(MenuTexts(form.RecentTiles1), QStringList{"&1 " + QString::fromStdString(tile)});
    EXPECT_TRUE(form.RecentTiles1->menuAction()->isEnabled());
    // Only places and lists come back: the window starts as it always does.
    EXPECT_TRUE(NothingLoaded(form));
    form.RecentTiles1->actions().front()->trigger();
    EXPECT_TRUE(form.seLat1->isVisibleTo(&form));
    EXPECT_EQ(form.TileHeader.NumCol, 8);
    form.Preview()->close();
    form.close();
  }
  ProgramSettings settings(file);
  TForm1 form;
  form.UseSettings(&settings);
  EXPECT_TRUE(form.Preview() == nullptr || !form.Preview()->isVisible());  // closed when left
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(Remembering, RecentTilesNewestFirstAndAMissingOneTakenOff) {
  const std::string a = MakeTile("A"), b = MakeTile("B");
  {
    ProgramSettings settings(file);
    TForm1 form;
    form.UseSettings(&settings);
    form.OpenTile(QString::fromStdString(a));
    form.OpenTile(QString::fromStdString(b));
    std::filesystem::create_directory(tmp / "empty");
    form.OpenTile(QString::fromStdString(tmp / "empty"));  // a failed load is not a tile loaded
    EXPECT_EQ(form.RecentTiles(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(MenuTexts(form.RecentTiles1),
              (QStringList{"&1 " + QString::fromStdString(b), "&2 " + QString::fromStdString(a)}));

    std::filesystem::rename(a, tmp / "A-moved");
    form.RecentTiles1->actions().at(1)->trigger();
    const std::vector<test::ShownBox> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, a + " is not there any more: it has been taken off the recent tiles.");
    EXPECT_EQ(form.RecentTiles(), std::vector<std::string>{b});
    EXPECT_EQ(form.TileHeader.NumCol, 8);  // B stays loaded
  }
  EXPECT_EQ(ProgramSettings(file).RecentTiles(), std::vector<std::string>{b});
}

TEST_F(Remembering, FileDialogsOpenInTheFolderLastChosenInThem) {
  const std::string tile = MakeTile("TILE");
  std::filesystem::create_directories(tmp / "texts");
  std::filesystem::create_directories(tmp / "grids");
  {
    ProgramSettings settings(file);
    RememberingDialogs remembering(dialogs, settings);
    SetDialogs(&remembering);
    TForm1 form;
    form.UseSettings(&settings);
    form.OpenTile(QString::fromStdString(tile));
    dialogs.saveAnswers = {tmp / "texts/out.txt"};
    form.Saveas1Click();
    form.Saveas1Click();  // cancelled
    dialogs.saveAnswers = {tmp / "grids/out.grd"};
    form.ToGSGrid1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 20000));
    form.ToGSGrid1Click();  // cancelled
    ASSERT_EQ(dialogs.fileDialogs.size(), 4u);
    EXPECT_EQ(dialogs.fileDialogs[0].initialFolder, "");
    EXPECT_EQ(dialogs.fileDialogs[1].initialFolder, tmp / "texts");
    EXPECT_EQ(dialogs.fileDialogs[2].initialFolder, "");  // each dialog its own folder
    EXPECT_EQ(dialogs.fileDialogs[3].initialFolder, tmp / "grids");
    form.close();
    SetDialogs(&dialogs);
  }
  ProgramSettings settings(file);
  EXPECT_EQ(settings.Folder("TextOutput"), tmp / "texts");
  EXPECT_EQ(settings.Folder("GridSave"), tmp / "grids");
  // A folder that has gone is not offered.
  std::filesystem::remove_all(tmp / "grids");
  RememberingDialogs remembering(dialogs, settings);
  FileDialogOptions grid;
  grid.folderKey = "GridSave";
  remembering.SaveFile(grid);
  EXPECT_EQ(dialogs.fileDialogs.back().initialFolder, "");
}

// The file name is a directory, and the file is not settings at all: read
// neither, start with the defaults, say so once, and leave the file alone.
TEST_F(Remembering, UnreadableSettingsStartWithDefaultsAndSaySoOnce) {
  const std::string tile = MakeTile("TILE");
  std::filesystem::create_directory(tmp / "dir.conf");
  test::WriteFile(tmp / "bad.conf", "[Windows\nPreviewOpen=true\nRecentTiles=" + tile + "\n");
  for (const std::string& name : {std::string("dir.conf"), std::string("bad.conf")}) {
    SCOPED_TRACE(name);
    const std::size_t before = Warnings().size();
    {
      ProgramSettings settings(QString::fromStdString(tmp / name));
      TForm1 form;
      form.UseSettings(&settings);
      QCoreApplication::processEvents();
      ASSERT_EQ(Warnings().size(), before + 1);
      EXPECT_EQ(Warnings().back().text, "The settings in " + tmp / name +
                                            " cannot be read: Orolith starts with its defaults and leaves "
                                            "that file as it is.");
      EXPECT_TRUE(NothingLoaded(form));
      EXPECT_EQ(form.Preview(), nullptr);
      form.OpenTile(QString::fromStdString(tile));
      EXPECT_EQ(form.RecentTiles(), std::vector<std::string>{tile});  // this run's list
      form.close();
    }
    EXPECT_EQ(Warnings().size(), before + 1);
  }
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "dir.conf"));
  EXPECT_EQ(test::ReadFile(tmp / "bad.conf"), "[Windows\nPreviewOpen=true\nRecentTiles=" + tile + "\n");
}

// The file's folder cannot be made: a file stands where it would go.
TEST_F(Remembering, UnwritableSettingsSaySoOnceAndKeepTheRunsValues) {
  const std::string a = MakeTile("A"), b = MakeTile("B");
  test::WriteFile(tmp / "blocked", "");
  ProgramSettings settings(QString::fromStdString(tmp / "blocked/Orolith.conf"));
  TForm1 form;
  form.UseSettings(&settings);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Warnings().empty());  // there was nothing to read
  form.OpenTile(QString::fromStdString(a));
  form.OpenTile(QString::fromStdString(b));
  form.close();
  const std::vector<test::ShownBox> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "The settings cannot be saved in " + tmp / "blocked/Orolith.conf" +
                                  ": windows, folders and recent tiles will not be remembered.");
  EXPECT_EQ(form.RecentTiles(), (std::vector<std::string>{b, a}));
  EXPECT_EQ(settings.RecentTiles(), (std::vector<std::string>{b, a}));
}

class Dropping : public Remembering {
 protected:
  // Drags data over target and drops it there; whether the drag was taken.
  static bool Drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  static QUrl Local(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

  TForm1 form;
};

TEST_F(Dropping, ATileOrOneOfItsFilesLoadsAsADoubleClickDoes) {
  const std::string a = MakeTile("A"), b = MakeTile("B");
  test::WriteFile(tmp / "notes.txt", "");
  EXPECT_FALSE(Drop(&form, {Local(tmp / "notes.txt")}));
  EXPECT_FALSE(Drop(&form, {Local(a), Local(b)}));  // which one?
  EXPECT_TRUE(NothingLoaded(form));

  EXPECT_TRUE(Drop(&form, {Local(a)}));
  EXPECT_TRUE(form.seLat1->isVisibleTo(&form));
  EXPECT_EQ(form.DOTree->Directory().toStdString(), a);
  EXPECT_EQ(form.RecentTiles().front(), a);

  // On the preview, the header of another tile.
  form.TilePreview1Click();
  EXPECT_TRUE(Drop(form.Preview(), {Local(b + "/B.hdr")}));
  EXPECT_EQ(form.DOTree->Directory().toStdString(), b);
  EXPECT_EQ(form.Preview()->windowTitle(), "Tile preview - B");
  EXPECT_EQ(form.RecentTiles(), (std::vector<std::string>{b, a}));

  // A directory without a tile takes the load's failure path, as a
  // double-click on it would.
  std::filesystem::create_directory(tmp / "empty");
  EXPECT_TRUE(Drop(&form, {Local(tmp / "empty")}));
  EXPECT_FALSE(form.seLat1->isVisibleTo(&form));
  EXPECT_TRUE(dialogs.Boxes().empty());
}

}  // namespace
}  // namespace orolith
