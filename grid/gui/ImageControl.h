// An image control: a widget that shows the bitmap it holds, at its top-left
// corner and unscaled, and lets code draw into that bitmap through a canvas.
//
// The rules drawing code relies on:
// - a control that holds no bitmap yet gets a new one, of the control's
//   current size and filled white, the first time its canvas is asked for;
// - a bitmap it holds keeps its own size when the control is resized, and
//   pixels outside the bitmap are not drawn;
// - colours are TColor values, turned into Qt colours only where a pixel is
//   set.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <string>

namespace orolith {

// A colour with red in the lowest byte, then green, then blue; the top byte 0.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The top byte of a TColor carries no colour and is ignored.
QRgb ToQRgb(TColor color);
TColor FromQRgb(QRgb rgb);

class ImageControl;

// Draws into the bitmap of its control.
class ImageCanvas {
 public:
  // The colour FillRect paints with (a solid brush).
  TColor BrushColor = clWhite;

  // Fills the rectangle with the brush; the part outside the bitmap is lost.
  void FillRect(const QRect& rect);
  // Pixels outside the bitmap are not drawn.
  void SetPixel(int x, int y, TColor color);
  // The colour of a pixel; outside the bitmap 0xFFFFFFFF, which no TColor of
  // a pixel can be.
  TColor Pixel(int x, int y) const;

 private:
  friend class ImageControl;
  explicit ImageCanvas(ImageControl& control) : control_(control) {}
  ImageControl& control_;
};

class ImageControl : public QWidget {
  Q_OBJECT

 public:
  explicit ImageControl(QWidget* parent = nullptr);

  // The control's size; setting one resizes the control, not a bitmap it
  // already holds.
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetWidth(int value) { resize(value, height()); }
  void SetHeight(int value) { resize(width(), value); }

  // The canvas of the bitmap; makes a bitmap of the control's size first
  // when the control holds none.
  ImageCanvas& Canvas();

  bool HasBitmap() const { return hasBitmap_; }
  // Only meaningful while HasBitmap().
  const QImage& Bitmap() const { return bitmap_; }
  // Holds a copy of the image from now on, with a fresh canvas. Palette
  // images are held as 32-bit images so any colour can be set on them.
  void SetBitmap(const QImage& image);
  // Back to holding nothing.
  void ClearBitmap();

  // Writes the bitmap as a PNG file, which replaces an earlier one only when
  // complete (OutputFile); a control without a bitmap, or a file that cannot
  // be written, raises a FileError naming the file.
  void SaveToFile(const std::string& path) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class ImageCanvas;

  bool hasBitmap_ = false;
  QImage bitmap_;
  ImageCanvas canvas_{*this};
};

}  // namespace orolith
