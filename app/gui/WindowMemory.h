// What the window remembers from one run to the next (ProgramSettings):
// where the main window and the preview were, whether the preview was open,
// the tiles and sets loaded last with their menu ("File > Recent tiles"),
// the output grid chosen and the Products dialog's fields. A settings file
// that cannot be read or written is told of once.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/OutputChoice.h"
#include "app/ProductChoice.h"

class QMenu;
class QWidget;

namespace orolith {

class ProgramSettings;

class WindowMemory {
 public:
  // menu: "Recent tiles", built from the list; tileChoice: the control the
  // conversions lock together with the menu; open: loads a tile directory
  // as a double-click on it does.
  WindowMemory(QMenu* menu, const QWidget* tileChoice, std::function<void(const QString& dir)> open);

  // From now on the list and the places are kept in settings (not owned,
  // outliving the window); the list is read from it.
  void Use(ProgramSettings* settings);
  // Whether the preview was open when the program last ended.
  bool PreviewWasOpen() const;
  // window put where it was left under name; false when no place is
  // remembered.
  bool RestorePlace(const QString& name, QWidget& window) const;
  // Both windows' places (preview null while it was never opened) and
  // whether the preview is open, into the file.
  void SavePlaces(const QWidget& main, const QWidget* preview);
  // Told as a warning, once the window is up: the first problem the
  // settings file had.
  void ReportProblem();

  // The tiles and sets loaded last, newest first.
  const std::vector<std::string>& RecentTiles() const { return recent_; }
  void AddRecentTile(const std::string& dir);
  // A recent tile chosen: opened, or, when it is no longer there, taken off
  // the list with a message.
  void OpenRecentTile(const std::string& dir);
  // The output grid chosen last; the default while none is remembered.
  OutputChoice OutputGrid() const;
  void SetOutputGrid(const OutputChoice& choice);

  // The menu usable while enabled and the list holds a tile.
  void SetMenuEnabled(bool enabled);

  // What the Products dialog held when last given OK (its defaults at
  // first), and the fields it holds now, kept for this run and the next.
  const ProductEntries& Products() const { return products_; }
  void RememberProducts(const ProductEntries& entries);

 private:
  // The list into the menu, the settings and their file.
  void SaveRecentTiles();
  void RebuildMenu();

  QMenu* const menu_;
  const QWidget* const tileChoice_;
  const std::function<void(const QString&)> open_;
  ProgramSettings* settings_ = nullptr;
  std::vector<std::string> recent_;
  ProductEntries products_;
};

}  // namespace orolith
