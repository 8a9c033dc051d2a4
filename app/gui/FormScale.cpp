#include "app/gui/FormScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <cmath>

namespace orolith {

namespace {

// A font is measured as dialog units measure it: widths by the average
// advance of A-Z and a-z, the letters captions are made of (a font's own
// "average character width" is a figure each font fills in differently),
// heights by the whole line, ascent to descent, rounded up as a label lays it
// out. Each axis is scaled on its own, so a wide font widens the layout
// without stretching it upwards.
double AverageLetterWidth(const QFontMetricsF& metrics) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return metrics.horizontalAdvance(letters) / letters.size();
}

}  // namespace

FormScale::FormScale(const QFont& font) {
  const QFontMetricsF metrics(font);
  horizontal_ = AverageLetterWidth(metrics) / kDesignAverageWidth;
  vertical_ = std::ceil(metrics.height()) / kDesignHeight;
}

int FormScale::X(int designX) const { return static_cast<int>(std::lround(designX * horizontal_)); }
int FormScale::Y(int designY) const { return static_cast<int>(std::lround(designY * vertical_)); }

QSize FormScale::Size(int width, int height) const { return QSize(X(width), Y(height)); }

QRect FormScale::Rect(int left, int top, int width, int height) const {
  const int x = X(left), y = Y(top);
  return QRect(x, y, X(left + width) - x, Y(top + height) - y);
}

}  // namespace orolith
