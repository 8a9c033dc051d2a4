// The program's pictures. The icon is drawn from one SVG (orolith.svg),
// also installed as the program's icon; the About box's picture is drawn here.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace orolith {

QIcon ProgramIcon();                        // 32 x 32: a peak over a grid
QImage ProgramIconImage(int size);          // the same picture, size x size
QPixmap LandscapePicture(int width, int height);  // the About box's picture

}  // namespace orolith
