// How the window reads a tile set, chosen in its "Convert" menu: the
// resampling of tiles on coarser lattices than the set's finest (nearest by
// default) and whether samples no tile covers are sea level (off by
// default). The conversions read the loaded set as chosen when they start.
#pragma once

#include <QObject>

#include "sources/TileSet.h"

class QAction;
class QMenu;

namespace orolith {

class ReadingMenu : public QObject {
  Q_OBJECT
 public:
  // Adds a "Resampling" submenu and the sea level item to menu.
  explicit ReadingMenu(QMenu* menu);
  SetReading Reading() const;

  QAction* Nearest;
  QAction* Bilinear;
  QAction* Cubic;
  QAction* Average;
  QAction* SeaLevel;
};

}  // namespace orolith
