/*
 * Adds the reading choices to a menu and reads them back: four checkable resampling actions in one
 * group, with nearest checked at the start, and a sea level toggle.
 */
#include "app/gui/ReadingMenu.h"

#include <QActionGroup>
#include <QMenu>

namespace orolith {

// The menu is the QObject parent, so it owns this object.
ReadingMenu::ReadingMenu(QMenu* menu) : QObject(menu) {
  menu->addSeparator();
  QMenu* resampling = menu->addMenu("&Resampling of coarser tiles");
  // A QActionGroup is exclusive by default, so checking one method unchecks the others.
  auto* group = new QActionGroup(this);
  auto choice = [&](const char* text) {
    QAction* action = resampling->addAction(text);
    action->setCheckable(true);
    group->addAction(action);
    return action;
  };
  Nearest = choice("&Nearest sample");
  Bilinear = choice("&Bilinear");
  Cubic = choice("&Cubic");
  Average = choice("&Average of the cell");
  Nearest->setChecked(true);
  SeaLevel = menu->addAction("&Sea level where no tile lies");
  SeaLevel->setCheckable(true);
}

SetReading ReadingMenu::Reading() const {
  SetReading reading;
  // Nearest is the fallback whenever none of the other three is checked.
  reading.Method = Bilinear->isChecked() ? Resampling::Bilinear
                   : Cubic->isChecked()  ? Resampling::Cubic
                   : Average->isChecked() ? Resampling::Average
                                          : Resampling::Nearest;
  reading.SeaLevelWhereNoTile = SeaLevel->isChecked();
  return reading;
}

}  // namespace orolith
