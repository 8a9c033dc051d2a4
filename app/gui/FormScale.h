// Scales a window layout drawn in pixels for one font to the font the window
// really shows its texts in (the application's, which the user may have set),
// so that every caption keeps the room the layout gave it.
#pragma once

#include <QRect>
#include <QSize>

class QFont;

namespace orolith {

class FormScale {
 public:
  // The layouts were drawn for an 11-pixel (8-point at 96 dpi) MS Sans Serif.
  // Its dialog base units: 6 pixels of average letter width, 13 of height.
  static constexpr double kDesignAverageWidth = 6.0;
  static constexpr double kDesignHeight = 13.0;

  // From the font a window shows its texts in.
  explicit FormScale(const QFont& font);
  FormScale(double horizontal, double vertical) : horizontal_(horizontal), vertical_(vertical) {}

  double Horizontal() const { return horizontal_; }
  double Vertical() const { return vertical_; }

  int X(int designX) const;
  int Y(int designY) const;
  QSize Size(int width, int height) const;
  // Both edges are scaled, so controls that touch or line up in the design
  // still do.
  QRect Rect(int left, int top, int width, int height) const;

 private:
  double horizontal_;
  double vertical_;
};

}  // namespace orolith
