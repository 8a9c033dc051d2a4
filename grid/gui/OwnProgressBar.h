// The progress bar a TGSGrid has of its own. Its state is kept here from the
// start; the QProgressBar that shows it is made only when someone asks for it,
// so a component that is never asked needs no application object.
#pragma once

#include <QProgressBar>
#include <memory>

#include "platform/ProgressBar.h"

namespace orolith {

class OwnProgressBar : public ProgressBar {
 public:
  // Hidden, range 0..100, position 0: a new bar placed on no window.
  OwnProgressBar();
  ~OwnProgressBar() override;

  // The widget, made on the first call and showing the bar's state from then
  // on. It is placed on no window and never appears as a window of its own.
  QProgressBar* Widget();

 protected:
  void Changed() override;

 private:
  std::unique_ptr<QProgressBar> widget_;
};

}  // namespace orolith
