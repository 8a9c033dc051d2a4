/*
 * Mirrors a ProgressBar's state onto a QProgressBar. The constructor takes the widget's current
 * range, value and visibility, and Changed pushes every later change back to it. A null or deleted
 * widget makes both do nothing.
 */
#include "platform/gui/WidgetProgressBar.h"

namespace orolith {

WidgetProgressBar::WidgetProgressBar(QProgressBar* bar) : bar_(bar) {
  if (!bar_) return;
  SetMax(bar_->maximum());
  SetMin(bar_->minimum());
  SetPosition(bar_->value() < bar_->minimum() ? bar_->minimum() : bar_->value());
  SetVisible(!bar_->isHidden());
}

void ShowProgress(const ProgressBar& state, QProgressBar& widget) {
  widget.setRange(state.Min(), state.Max());
  widget.setValue(state.Position());
  widget.setVisible(state.Visible());
}

void WidgetProgressBar::Changed() {
  if (bar_) ShowProgress(*this, *bar_);
}

}  // namespace orolith
