/*
 * Draws the program's pictures with QPainter. The icon is rendered from the SVG resource at any
 * square size, and the About picture is a sky gradient under two ridges.
 */
#include "app/qt/Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace orolith {

namespace {

// Points are fractions of w and h, so the ridges keep their shape at any size. The darker near
// ridge is filled last and covers the far one's foot.
void DrawPeaks(QPainter& p, int w, int h) {
  QPainterPath far;
  far.moveTo(0, h * 0.75);
  far.lineTo(w * 0.3, h * 0.35);
  far.lineTo(w * 0.5, h * 0.55);
  far.lineTo(w * 0.75, h * 0.2);
  far.lineTo(w, h * 0.6);
  far.lineTo(w, h);
  far.lineTo(0, h);
  far.closeSubpath();
  p.fillPath(far, QColor(96, 110, 80));
  QPainterPath near;
  near.moveTo(0, h * 0.9);
  near.lineTo(w * 0.45, h * 0.6);
  near.lineTo(w, h * 0.95);
  near.lineTo(w, h);
  near.lineTo(0, h);
  near.closeSubpath();
  p.fillPath(near, QColor(60, 80, 50));
}

}  // namespace

QImage ProgramIconImage(int size) {
  QSvgRenderer svg(QStringLiteral(":/orolith/orolith.svg"));
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are not set, so it is cleared before the SVG is drawn over it.
  image.fill(Qt::transparent);
  {
    // The painter is scoped so that it ends before the image is returned.
    QPainter p(&image);
    svg.render(&p, QRectF(0, 0, size, size));
  }
  return image;
}

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramIconImage(32))); }

QPixmap LandscapePicture(int width, int height) {
  QPixmap pixmap(width, height);
  QPainter p(&pixmap);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(20, 40, 110));
  sky.setColorAt(1, QColor(120, 160, 210));
  p.fillRect(pixmap.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  DrawPeaks(p, width, height);
  return pixmap;
}

}  // namespace orolith
