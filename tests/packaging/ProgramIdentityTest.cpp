// The program's icon and version where a user sees them: the window's icon,
// the icon theme's PNGs drawn at build time, and the About box.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "app/gui/About.h"
#include "app/qt/Artwork.h"

namespace orolith {
namespace {

// The largest difference of one channel between two pictures of one size,
// or -1 when their sizes differ.
int LargestDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return largest;
}

// window-icon-32.png is the window's icon as users know it, saved from the
// program's earlier drawing code: the SVG keeps that look at 32 pixels.
TEST(ProgramIcon, WindowIconLooksAsBefore) {
  const QImage before(OROLITH_TEST_DATA_DIR "/window-icon-32.png");
  ASSERT_FALSE(before.isNull());
  const QImage now = ProgramIcon().pixmap(32, 32).toImage();
  EXPECT_LE(LargestDifference(now, before), 2);
}

// The mean difference of one channel between two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * x.width() * x.height());
}

// The icon theme's PNGs, drawn at build time, show the picture users know
// (window-icon-32.png): at 32 pixels as the window's icon does, larger ones
// once brought down to 32 pixels, give or take their finer edges (a mean
// difference of 1 to 2.4 levels in 255 here; a picture drawn wrong differs
// by tens).
constexpr double kMeanTolerance = 6;
TEST(ProgramIcon, ThemeIconsShowTheKnownPicture) {
  const QImage known(OROLITH_TEST_DATA_DIR "/window-icon-32.png");
  ASSERT_FALSE(known.isNull());
  for (int size : {32, 48, 128, 256}) {
    const QString file = QString("%1/%2x%2/apps/orolith.png").arg(OROLITH_ICON_DIR).arg(size);
    const QImage installed(file);
    ASSERT_FALSE(installed.isNull()) << file.toStdString();
    EXPECT_EQ(installed.size(), QSize(size, size)) << size;
    const QImage at32 = installed.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size == 32) {
      EXPECT_LE(LargestDifference(installed, known), 2);
    } else {
      EXPECT_LT(MeanDifference(at32, known), kMeanTolerance) << size;
    }
  }
}

TEST(AboutBox, ShowsTheVersionWithinItsLabel) {
  TAboutBox about;
  const QString text = about.Label2->text();
  EXPECT_TRUE(text.contains(QString("Version ") + OROLITH_VERSION)) << text.toStdString();
  EXPECT_LE(about.Label2->fontMetrics().horizontalAdvance(text), about.Label2->width());
  EXPECT_LE(about.Label2->geometry().right(), about.Panel1->contentsRect().right());
}

}  // namespace
}  // namespace orolith
