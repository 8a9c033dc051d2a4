// The main window as the window tests drive it: the steps they all take (a
// tile loaded as the user loads it, a command run as a click runs it) and
// what they all ask of it (locked or free, a tile shown or not).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <optional>
#include <string>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "platform/gui/CheckBox.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"

namespace orolith::test {

// The bundled tile: 90 rows x 95 columns around Luxembourg.
inline const std::string kSampleTileDir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// Loads the tile in dir as a double-click on it in the tree does.
inline void LoadTile(TForm1& form, const std::string& dir) {
  form.DOTree->SetDirectory(QString::fromStdString(dir));
  form.DOTreeDblClick();
}

// Every control a conversion locks is usable again.
inline bool Unlocked(const TForm1& form) {
  return form.Process1->menuAction()->isEnabled() && form.Saveas1->isEnabled() && form.DOTree->isEnabled() &&
         form.DriveComboBox1->isEnabled() && form.Panel2->isVisibleTo(&form);
}

// Every control a conversion locks is locked.
inline bool Locked(const TForm1& form) {
  return !form.Process1->menuAction()->isEnabled() && !form.Saveas1->isEnabled() && !form.DOTree->isEnabled() &&
         !form.DriveComboBox1->isEnabled() && !form.Panel2->isVisibleTo(&form);
}

// A tile's controls: its summary, the four edges and the two step boxes.
inline bool TileShown(const TForm1& form) {
  return !form.Label1->Caption().empty() && form.seLat1->isVisibleTo(&form) && form.seLat2->isVisibleTo(&form) &&
         form.seLon1->isVisibleTo(&form) && form.seLon2->isVisibleTo(&form) && form.cb10x->isVisibleTo(&form) &&
         form.cb100x->isVisibleTo(&form);
}
inline bool AnyTileControlShown(const TForm1& form) {
  return !form.Label1->Caption().empty() || form.seLat1->isVisibleTo(&form) || form.seLat2->isVisibleTo(&form) ||
         form.seLon1->isVisibleTo(&form) || form.seLon2->isVisibleTo(&form) || form.cb10x->isVisibleTo(&form) ||
         form.cb100x->isVisibleTo(&form);
}

// Runs a menu command from the event loop, as a click does, so that an error
// that escapes reaches the application's error handler.
inline void TriggerFromEventLoop(QAction* action) {
  QTimer::singleShot(0, action, &QAction::trigger);
  QCoreApplication::processEvents();
}

// The conversion running, if any, waited for to its end with the worker's
// boxes delivered.
inline ::testing::AssertionResult WaitForConversion(TForm1& form) {
  if (!QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 60000))
    return ::testing::AssertionFailure() << "the conversion did not end within a minute";
  QCoreApplication::processEvents();
  return ::testing::AssertionSuccess();
}

// One of the grid conversions, started by start, run to its end with the
// worker's boxes delivered.
inline ::testing::AssertionResult RunGridExportToEnd(TForm1& form, void (TForm1::*start)()) {
  (form.*start)();
  return WaitForConversion(form);
}

// "To GS Grid..." with the grid file answered (nullopt: cancelled), run to
// its end.
inline ::testing::AssertionResult ConvertToGrid(TForm1& form, ScriptedDialogs& dialogs,
                                                const std::optional<std::string>& gridPath) {
  dialogs.saveAnswers.push_back(gridPath);
  return RunGridExportToEnd(form, &TForm1::ToGSGrid1Click);
}

// "To other format..." with the file (nullopt: cancelled) and the file type
// (0 for the first) answered, run to its end.
inline ::testing::AssertionResult ConvertToRaster(TForm1& form, ScriptedDialogs& dialogs,
                                                  const std::optional<std::string>& path, int fileType) {
  dialogs.saveAnswers.push_back(path);
  dialogs.saveFilterAnswers.push_back(fileType);
  return RunGridExportToEnd(form, &TForm1::ToOtherFormat1Click);
}

// A window with scripted dialogs and a scratch directory; numbers written
// with "." unless a test says otherwise.
template <class Dialogs = ScriptedDialogs>
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  void TearDown() override { SetDecimalSeparator('.'); }

  void LoadTile(const std::string& dir) { test::LoadTile(form, dir); }
  // On the bundled tile, edges that select rows first..last and columns
  // first..last (1-based indices as the selection arithmetic computes
  // them): half a step inside.
  void SelectIndices(int firstRow, int lastRow, int firstCol, int lastCol) {
    form.seLat1->SetValue(static_cast<float>(kSampleTileNorth - (firstRow - 0.5) * kArcSeconds30));
    form.seLat2->SetValue(static_cast<float>(kSampleTileNorth - (lastRow - 0.5) * kArcSeconds30));
    form.seLon1->SetValue(static_cast<float>(kSampleTileWest + (firstCol - 0.5) * kArcSeconds30));
    form.seLon2->SetValue(static_cast<float>(kSampleTileWest + (lastCol - 0.5) * kArcSeconds30));
  }
  bool Unlocked() const { return test::Unlocked(form); }
  bool TileShown() const { return test::TileShown(form); }
  ::testing::AssertionResult ConvertToGrid(const std::optional<std::string>& gridPath) {
    return test::ConvertToGrid(form, dialogs, gridPath);
  }
  ::testing::AssertionResult ConvertToRaster(const std::optional<std::string>& path, int fileType) {
    return test::ConvertToRaster(form, dialogs, path, fileType);
  }
  // "Save as..." answered with path, then "To ASCII..." from the event loop,
  // run to its end.
  void ConvertToText(const std::string& path) {
    dialogs.saveAnswers.push_back(path);
    form.Saveas1Click();
    TriggerFromEventLoop(form.ToASCII);
    EXPECT_TRUE(WaitForConversion(form));
  }

  // Declared before the window, which goes first.
  Dialogs dialogs;
  TempDir tmp;
  TForm1 form;
};

}  // namespace orolith::test
