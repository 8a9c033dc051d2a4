#include "platform/gui/WidgetProgressBar.h"

namespace orolith {

WidgetProgressBar::WidgetProgressBar(QProgressBar* bar) : bar_(bar) {
  if (!bar_) return;
  SetMax(bar_->maximum());
  SetMin(bar_->minimum());
  SetPosition(bar_->value() < bar_->minimum() ? bar_->minimum() : bar_->value());
  SetVisible(!bar_->isHidden());
}

void WidgetProgressBar::Changed() {
  if (!bar_) return;
  bar_->setRange(Min(), Max());
  bar_->setValue(Position());
  bar_->setVisible(Visible());
}

}  // namespace orolith
