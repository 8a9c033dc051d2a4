// Pictures drawn in code, so the program carries no binary resources.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orolith {

QIcon ProgramIcon();                        // 32 x 32: a peak over a grid
QPixmap LandscapePicture(int width, int height);  // the About box's picture

}  // namespace orolith
