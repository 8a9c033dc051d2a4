/*
 * Converts between TColor, which has red in its lowest byte, and Qt's QRgb. The canvas draws
 * straight into the control's bitmap_ as a friend and asks for a repaint; paintEvent draws that
 * bitmap unscaled at the top-left corner. Canvas() makes a white bitmap of the control's size on
 * first use. SetBitmap resets the brush to white.
 */
#include "grid/gui/ImageControl.h"

#include <QPainter>

#include "platform/Errors.h"
#include "platform/qt/PngFile.h"

namespace orolith {

// The masks drop the top byte: 0x0000C8, red 200, becomes qRgb(200, 0, 0).
QRgb ToQRgb(TColor color) { return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TColor FromQRgb(QRgb rgb) {
  // Alpha is not read, so the result's top byte is always 0.
  return static_cast<TColor>(qRed(rgb)) | static_cast<TColor>(qGreen(rgb)) << 8 |
         static_cast<TColor>(qBlue(rgb)) << 16;
}

void ImageCanvas::FillRect(const QRect& rect) {
  QImage& bitmap = control_.bitmap_;
  if (bitmap.isNull()) return;  // a bitmap of no pixels
  // Clips to the bitmap, so an oversized rectangle still fills what lies inside.
  const QRect inside = rect.intersected(bitmap.rect());
  if (inside.isEmpty()) return;
  QPainter painter(&bitmap);
  painter.fillRect(inside, QColor(ToQRgb(BrushColor)));
  painter.end();
  control_.update();
}

void ImageCanvas::SetPixel(int x, int y, TColor color) {
  QImage& bitmap = control_.bitmap_;
  if (!bitmap.valid(x, y)) return;
  bitmap.setPixelColor(x, y, QColor(ToQRgb(color)));
  control_.update();
}

TColor ImageCanvas::Pixel(int x, int y) const {
  const QImage& bitmap = control_.bitmap_;
  if (!bitmap.valid(x, y)) return 0xFFFFFFFF;
  return FromQRgb(bitmap.pixel(x, y));
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {}

ImageCanvas& ImageControl::Canvas() {
  if (!hasBitmap_) {
    // A control of zero width or height gives a null image, which FillRect and SetPixel then skip.
    QImage fresh(width(), height(), QImage::Format_RGB32);
    fresh.fill(Qt::white);
    SetBitmap(fresh);
  }
  return canvas_;
}

void ImageControl::SetBitmap(const QImage& image) {
  // Converted because pixels of mono and indexed images can only hold palette colours.
  const bool palette = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
                       image.format() == QImage::Format_Indexed8;
  bitmap_ = palette ? image.convertToFormat(QImage::Format_RGB32) : image;
  hasBitmap_ = true;
  canvas_.BrushColor = clWhite;
  update();
}

void ImageControl::ClearBitmap() {
  bitmap_ = QImage();
  hasBitmap_ = false;
  update();
}

void ImageControl::SaveToFile(const std::string& path) const {
  if (!hasBitmap_) throw FileError("Can not save " + path + ": the image holds no bitmap");
  SavePng(bitmap_, path);
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (!hasBitmap_) return;
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_);
}

}  // namespace orolith
