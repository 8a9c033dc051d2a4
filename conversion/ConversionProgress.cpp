/*
 * Drives an optional progress bar: Show sets its range and scale, ShowRows and ShowFraction move
 * it only when the position changes, and Hide hides it at most once until it is shown again.
 */
#include "conversion/ConversionProgress.h"

#include <algorithm>
#include <cmath>

namespace orolith {

void ConversionProgress::Show(int maximum, Scale scale) {
  scale_ = std::move(scale);
  maximum_ = maximum;
  // Matches the bar's reset to 0, so a first report of 0 rows sends nothing.
  shown_ = 0;
  if (!bar_) return;
  bar_->SetMin(0);
  bar_->SetMax(maximum);
  bar_->SetPosition(0);
  bar_->SetVisible(true);
  visible_ = true;
  hidden_ = false;
}

void ConversionProgress::ShowRows(std::int64_t rows) {
  if (!bar_ || !visible_) return;
  const int position = scale_ ? scale_(rows) : static_cast<int>(std::min<std::int64_t>(rows, maximum_));
  if (position != shown_) {
    bar_->SetPosition(position);
    shown_ = position;
  }
}

void ConversionProgress::ShowFraction(double done) {
  if (!bar_ || !visible_) return;
  // The share is clamped, then rounded: 0.505 of a maximum of 200 gives 101.
  const int position = static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * maximum_));
  if (position != shown_) {
    bar_->SetPosition(position);
    shown_ = position;
  }
}

void ConversionProgress::Hide() {
  // Hidden on every way out, shown or not: a bar left over from before
  // the conversion goes too.
  if (!bar_ || hidden_) return;
  hidden_ = true;
  visible_ = false;
  bar_->SetVisible(false);
}

}  // namespace orolith
