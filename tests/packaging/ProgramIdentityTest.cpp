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

TEST(ProgramIcon, ThemeIconsAreTheWindowsPicture) {
  for (int size : {32, 48, 128, 256}) {
    const QString file = QString("%1/%2x%2/apps/orolith.png").arg(OROLITH_ICON_DIR).arg(size);
    const QImage installed(file);
    ASSERT_FALSE(installed.isNull()) << file.toStdString();
    EXPECT_EQ(installed.size(), QSize(size, size)) << size;
    EXPECT_EQ(LargestDifference(installed, ProgramIconImage(size)), 0) << size;
  }
  const QImage theme32(QString(OROLITH_ICON_DIR) + "/32x32/apps/orolith.png");
  EXPECT_EQ(LargestDifference(theme32, ProgramIcon().pixmap(32, 32).toImage()), 0);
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
