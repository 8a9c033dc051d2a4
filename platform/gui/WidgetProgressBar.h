// A ProgressBar shown by a QProgressBar on the user-interface thread.
#pragma once

#include <QPointer>
#include <QProgressBar>

#include "platform/ProgressBar.h"

namespace orolith {

// Gives widget the range, position and visibility of state.
void ShowProgress(const ProgressBar& state, QProgressBar& widget);

class WidgetProgressBar : public ProgressBar {
 public:
  explicit WidgetProgressBar(QProgressBar* bar);
  QProgressBar* Widget() const { return bar_; }

 protected:
  void Changed() override;

 private:
  QPointer<QProgressBar> bar_;
};

}  // namespace orolith
