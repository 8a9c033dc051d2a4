// A check box whose click handler runs on every change of its state, by the
// user or by code, and whose errors reach whoever changed the state: the
// caller of SetChecked, or the application's error handler for a click.
// Qt's widget code is not built to be unwound through, so the handler is
// never run from inside a Qt signal.
#pragma once

#include <QCheckBox>
#include <functional>

namespace orolith {

class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;

  std::function<void()> OnClick;

  // Sets the state; when it changes, OnClick runs before this returns.
  void SetChecked(bool checked);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace orolith
