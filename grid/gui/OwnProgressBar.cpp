#include "grid/gui/OwnProgressBar.h"

#include "platform/gui/WidgetProgressBar.h"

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
  if (widget_) ShowProgress(*this, *widget_);
}

}  // namespace orolith
