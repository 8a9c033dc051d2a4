// What long operations need of a progress bar: a range, a position and
// visibility. The range rules live here so every bar behaves alike; a widget
// or a cross-thread relay shows the state by overriding Changed().
#pragma once

#include "platform/Errors.h"

namespace orolith {

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  bool Visible() const { return visible_; }

  // A maximum below the minimum (or a minimum above the maximum) is refused.
  void SetMax(int value) {
    if (value < min_) throw Error("Progress bar maximum below its minimum");
    max_ = value;
    if (position_ > max_) position_ = max_;
    Changed();
  }
  void SetMin(int value) {
    if (value > max_) throw Error("Progress bar minimum above its maximum");
    min_ = value;
    if (position_ < min_) position_ = min_;
    Changed();
  }
  // Positions outside the range are held at its ends.
  void SetPosition(int value) {
    position_ = value < min_ ? min_ : value > max_ ? max_ : value;
    Changed();
  }
  void SetVisible(bool visible) {
    visible_ = visible;
    Changed();
  }

 protected:
  virtual void Changed() {}

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  bool visible_ = true;
};

}  // namespace orolith
