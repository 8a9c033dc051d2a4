// A one-line entry field for a 32-bit float with an up/down button pair at its
// right edge. The number lives only in the text: reading Value parses it,
// writing Value bounds, optionally snaps and formats it back.
#pragma once

#include <exception>
#include <functional>

#include <QLineEdit>

#include "controls/gui/cmSpinButton.h"

namespace orolith {

class TSpinExt : public QLineEdit {
  Q_OBJECT
 public:
  // The button pair's size at creation, its distance from the right edge and
  // how much shorter than the field it is, and the gap kept between text and
  // buttons.
  static constexpr int kButtonWidth = 15;
  static constexpr int kButtonHeight = 17;
  static constexpr int kButtonInset = 5;
  static constexpr int kButtonShortening = 5;
  static constexpr int kTextGap = 2;

  explicit TSpinExt(QWidget* parent = nullptr);

  // Unreadable, empty or out-of-float-range text reads as MinValue.
  float Value() const;
  // Throws RangeCheckError or a float error when snapping fails; the text then
  // stays. Errors thrown by OnChange reach the caller too.
  void SetValue(float v);

  // Setting these only stores them; they act at the next write of Value.
  float MinValue() const { return minValue_; }
  void SetMinValue(float v) { minValue_ = v; }
  float MaxValue() const { return maxValue_; }
  void SetMaxValue(float v) { maxValue_ = v; }
  float Increment() const { return increment_; }
  void SetIncrement(float v) { increment_ = v; }
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool on) { editorEnabled_ = on; }
  bool ValueCorrection() const { return valueCorrection_; }
  void SetValueCorrection(bool on) { valueCorrection_ = on; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool on) { autoSelect_ = on; }

  TSpinButton* Button() const { return button_; }

  // Runs after every change of the text, once per change, on the thread and
  // in the call that made it, so that what it throws reaches that caller (or,
  // for a user's action, the application's error handler).
  std::function<void()> OnChange;
  // Runs when the focus leaves for another control of the window, or the
  // window closes, before the typed text is rewritten.
  std::function<void()> OnExit;

  virtual bool KeyAccepted(QChar key);
  virtual void IncreaseValue();
  virtual void DecreaseValue();

  // Keeps the text left of the button pair.
  void AdjustTextArea();
  // The lowest height at which the control font fits.
  int CalcMinHeight() const;
  // Where the text may be drawn, in the control's coordinates.
  QRect TextArea() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  bool CutPasteAllowed() const { return !isReadOnly() && editorEnabled_; }
  bool FocusStaysInWindow(const QFocusEvent& e) const;
  // The focus has left the field: OnExit, then the typed text is rewritten.
  void Leave();
  void Step(float direction);
  void TextChanged();
  void DispatchChanges();
  template <typename F>
  void Deferring(F&& work);

  float minValue_ = 0;
  float maxValue_ = 0;
  float increment_ = 1.0f;
  TSpinButton* button_ = nullptr;
  bool editorEnabled_ = false;
  bool valueCorrection_ = false;
  bool autoSelect_ = true;
  // The focus went from this field to another window, a popup or the menu bar.
  bool awayInOtherWindow_ = false;
  bool pressedBeforeFocus_ = false;

  // Text changes made while our own code or Qt's processing of an event runs
  // are counted and handed to OnChange once that processing has returned:
  // Qt's widget code is not built to be unwound through, so OnChange never
  // runs inside a Qt signal.
  int changeScopes_ = 0;
  int pendingChanges_ = 0;
  std::exception_ptr deferredError_;
};

}  // namespace orolith
