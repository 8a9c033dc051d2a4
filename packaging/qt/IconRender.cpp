// Build step: the program's icon as PNG files for the icon theme, drawn by
// the same code that draws the window's icon.
//   orolith_icon_render DIR SIZE...   writes DIR/SIZExSIZE/apps/orolith.png
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "app/qt/Artwork.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: orolith_icon_render DIR SIZE...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    bool ok = false;
    const int size = QString(argv[i]).toInt(&ok);
    if (!ok || size <= 0) {
      std::fprintf(stderr, "orolith_icon_render: \"%s\" is not a size\n", argv[i]);
      return 2;
    }
    const QString dir = QString("%1/%2x%2/apps").arg(argv[1]).arg(size);
    const QString file = dir + "/orolith.png";
    const QImage image = orolith::ProgramIconImage(size);
    // A missing or broken SVG draws nothing rather than failing.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    if (!drawn) {
      std::fputs("orolith_icon_render: the program's icon draws nothing\n", stderr);
      return 1;
    }
    if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "orolith_icon_render: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
