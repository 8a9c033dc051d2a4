/*
 * Checks that ProgressBar refuses a maximum below its minimum and clamps the position to the
 * maximum. It also checks that WidgetProgressBar copies range, value and visibility onto its
 * QProgressBar.
 */
#include <gtest/gtest.h>

#include <QProgressBar>

#include "platform/gui/WidgetProgressBar.h"

namespace orolith {
namespace {

TEST(ProgressBar, MaximumBelowMinimumIsRefused) {
  ProgressBar bar;
  bar.SetMax(10);
  EXPECT_THROW(bar.SetMax(-1), Error);
  EXPECT_EQ(bar.Max(), 10);
  // This is above the maximum of 10, so it is clamped to 10.
  bar.SetPosition(15);
  EXPECT_EQ(bar.Position(), 10);
}

TEST(ProgressBar, WidgetFollowsTheState) {
  QProgressBar widget;
  WidgetProgressBar bar(&widget);
  bar.SetMax(5999);
  bar.SetPosition(5999);
  bar.SetVisible(false);
  EXPECT_EQ(widget.maximum(), 5999);
  EXPECT_EQ(widget.value(), 5999);
  EXPECT_TRUE(widget.isHidden());
}

}  // namespace
}  // namespace orolith
