#include "platform/gui/CheckBox.h"

namespace orolith {

void CheckBox::SetChecked(bool checked) {
  if (isChecked() == checked) return;
  setChecked(checked);
  if (OnClick) OnClick();
}

bool CheckBox::event(QEvent* e) {
  const bool before = isChecked();
  const bool handled = QCheckBox::event(e);
  // A click or the space bar changed the state inside Qt's handling; the
  // handler runs now, from this frame.
  if (isChecked() != before && OnClick) OnClick();
  return handled;
}

}  // namespace orolith
