#include "grid/gui/OwnProgressBar.h"

namespace orolith {

OwnProgressBar::OwnProgressBar() { SetVisible(false); }

OwnProgressBar::~OwnProgressBar() = default;

QProgressBar* OwnProgressBar::Widget() {
  if (!widget_) {
    widget_ = std::make_unique<QProgressBar>();
    // When a run makes it visible it must not appear as a window of its own.
    widget_->setAttribute(Qt::WA_DontShowOnScreen);
    Changed();
  }
  return widget_.get();
}

void OwnProgressBar::Changed() {
  if (!widget_) return;
  widget_->setRange(Min(), Max());
  widget_->setValue(Position());
  widget_->setVisible(Visible());
}

}  // namespace orolith
