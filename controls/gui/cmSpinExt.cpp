#include "controls/gui/cmSpinExt.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

#include "controls/SpinValue.h"
#include "platform/Checked.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"

namespace orolith {

namespace {

// Qt draws a line edit's text this far inside its contents rectangle.
constexpr int kQtTextPadding = 2;
// The thin border metric the minimum height counts four times.
constexpr int kBorder = 1;

class ChangeScope {
 public:
  explicit ChangeScope(int& depth) : depth_(depth) { ++depth_; }
  ~ChangeScope() { --depth_; }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;

 private:
  int& depth_;
};

// The character a key press types, control characters included, as the
// keyboard delivers it: Ctrl with a letter gives the control code (Ctrl+X is
// 0x18), the editing keys their codes; cursor and deleting keys type nothing.
std::optional<QChar> TypedCharacter(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Backspace:
      return QChar(0x08);
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QChar(0x0D);
    case Qt::Key_Escape:
      return QChar(0x1B);
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return std::nullopt;
    default:
      break;
  }
  const auto modifiers = e.modifiers();
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && e.key() >= Qt::Key_A &&
      e.key() <= Qt::Key_Z)
    return QChar(e.key() - Qt::Key_A + 1);
  const QString text = e.text();
  if (text.isEmpty() || text[0] == QChar(0x7F)) return std::nullopt;
  return text[0];
}

}  // namespace

TSpinExt::TSpinExt(QWidget* parent) : QLineEdit(parent) {
  button_ = new TSpinButton(this);
  button_->resize(kButtonWidth, kButtonHeight);
  button_->SetFocusControl(this);
  button_->OnUpClick = [this] { IncreaseValue(); };
  button_->OnDownClick = [this] { DecreaseValue(); };
  button_->show();
  setText("0");
  // Dropped text would reach the field without being judged key by key.
  setAcceptDrops(false);
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  AdjustTextArea();
}

float TSpinExt::Value() const {
  const auto v = spin::ParseValue(text().toStdString(), DecimalSeparator());
  return v ? *v : minValue_;
}

void TSpinExt::SetValue(float v) {
  {
    ChangeScope scope(changeScopes_);
    v = spin::BoundValue(v, minValue_, maxValue_);
    if (valueCorrection_ && editorEnabled_) v = spin::SnapValue(v, minValue_, increment_);
    const QString formatted = QString::fromStdString(spin::FormatValue(v, DecimalSeparator()));
    const bool replaced = formatted != text();
    if (replaced) setText(formatted);
    // A number longer than the field shows its start, as a written edit
    // does; the tool tip has the whole of it.
    if (replaced || !hasFocus()) home(false);
  }
  if (changeScopes_ == 0) DispatchChanges();
}

bool TSpinExt::KeyAccepted(QChar key) {
  if (key.unicode() >= '0' && key.unicode() <= '9') return true;
  if (key == QLatin1Char(DecimalSeparator())) return true;
  switch (key.unicode()) {
    case '+':
    case '-':
    case 'E':
    case 'e':
    case 0x01:  // Ctrl+A, select all
    case 0x03:  // Ctrl+C, copy
    case 0x08:  // backspace
    case 0x16:  // Ctrl+V, paste
    case 0x18:  // Ctrl+X, cut
    case 0x19:  // Ctrl+Y, redo
    case 0x1A:  // Ctrl+Z, undo
      return true;
    default:
      return false;
  }
}

void TSpinExt::IncreaseValue() { Step(+1); }
void TSpinExt::DecreaseValue() { Step(-1); }

void TSpinExt::Step(float direction) {
  if (isReadOnly()) {
    CurrentDialogs().Beep();
    return;
  }
  const Extended current = Value();
  const Extended next = direction > 0 ? checked::FAdd(current, increment_) : checked::FSub(current, increment_);
  SetValue(checked::ToSingle(next));
}

void TSpinExt::TextChanged() {
  setToolTip(text());
  if (changeScopes_ > 0) {
    ++pendingChanges_;
    return;
  }
  // Changed by code that went around SetValue, or by a context-menu action,
  // from inside a Qt signal: nothing may be thrown back through it, so an
  // error goes to the error box the event loop would have shown.
  try {
    if (OnChange) OnChange();
  } catch (const std::exception& error) {
    ShowUnhandledError(error);
  }
}

void TSpinExt::DispatchChanges() {
  // When OnChange throws, the changes after it are not reported: the work of
  // whoever made them stops at the error.
  for (int n = std::exchange(pendingChanges_, 0); n > 0; --n)
    if (OnChange) OnChange();
}

template <typename F>
void TSpinExt::Deferring(F&& work) {
  try {
    work();
  } catch (...) {
    if (!deferredError_) deferredError_ = std::current_exception();
  }
}

bool TSpinExt::event(QEvent* e) {
  bool result;
  {
    ChangeScope scope(changeScopes_);
    result = QLineEdit::event(e);
    // A click on another control of the window while it was in the
    // background moves the window's focus without telling this field.
    if (e->type() == QEvent::WindowActivate && awayInOtherWindow_ && window()->focusWidget() != this) {
      awayInOtherWindow_ = false;
      Deferring([&] { Leave(); });
    }
  }
  if (auto error = std::exchange(deferredError_, nullptr)) std::rethrow_exception(error);
  if (changeScopes_ == 0) DispatchChanges();
  return result;
}

void TSpinExt::keyPressEvent(QKeyEvent* e) {
  Deferring([&] {
    if (e->key() == Qt::Key_Up)
      IncreaseValue();
    else if (e->key() == Qt::Key_Down)
      DecreaseValue();
    if (const auto c = TypedCharacter(*e); c && !KeyAccepted(*c)) {
      CurrentDialogs().Beep();
      e->accept();
      return;
    }
    if ((e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)) && !CutPasteAllowed()) {
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  });
}

void TSpinExt::inputMethodEvent(QInputMethodEvent* e) {
  for (QChar c : e->commitString()) {
    if (!KeyAccepted(c)) {
      CurrentDialogs().Beep();
      e->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(e);
}

// The focus going to another window, a dialog, a message box, a popup menu
// or the menu bar's keyboard navigation, and coming back from there, is
// neither leaving nor arriving: the field keeps its place as its window's
// focused control meanwhile. Closing the window is leaving.
bool TSpinExt::FocusStaysInWindow(const QFocusEvent& e) const {
  switch (e.reason()) {
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return true;
    case Qt::ActiveWindowFocusReason:
      // A closing window is hidden before it gives the focus away.
      return !window()->isHidden();
    default:
      return false;
  }
}

void TSpinExt::focusInEvent(QFocusEvent* e) {
  const bool returning = std::exchange(awayInOtherWindow_, false) && FocusStaysInWindow(*e);
  const bool pressedBeforeFocus = std::exchange(pressedBeforeFocus_, false);
  const bool byLeftPress =
      (e->reason() == Qt::MouseFocusReason && (QGuiApplication::mouseButtons() & Qt::LeftButton)) ||
      (e->reason() == Qt::ActiveWindowFocusReason && pressedBeforeFocus);
  const bool selects = autoSelect_ && !returning && !byLeftPress;
  // Qt's edit selects all by itself when the focus comes by Tab or a shortcut.
  const bool qtSelects = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                         e->reason() == Qt::ShortcutFocusReason;
  if (qtSelects && !selects) {
    QFocusEvent plain(e->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
  } else {
    QLineEdit::focusInEvent(e);
  }
  if (selects) selectAll();
}

void TSpinExt::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  awayInOtherWindow_ = FocusStaysInWindow(*e);
  if (!awayInOtherWindow_) Deferring([&] { Leave(); });
}

void TSpinExt::Leave() {
  if (OnExit) OnExit();
  SetValue(Value());
}

void TSpinExt::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's menu names its actions only by their (translated) captions.
  const QString cutCaption = QLineEdit::tr("Cu&t");
  const QString pasteCaption = QLineEdit::tr("&Paste");
  for (QAction* action : menu->actions()) {
    const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
    if (caption != cutCaption && caption != pasteCaption) continue;
    const bool isCut = caption == cutCaption;
    action->disconnect(SIGNAL(triggered(bool)));
    connect(action, &QAction::triggered, this, [this, isCut] {
      if (!CutPasteAllowed()) return;
      if (isCut)
        cut();
      else
        paste();
    });
  }
  menu->popup(e->globalPos());
}

void TSpinExt::mousePressEvent(QMouseEvent* e) {
  // A click into the field of a window in the background: the focus comes
  // only when the window comes to the front, after the press.
  if (e->button() == Qt::LeftButton && !hasFocus()) pressedBeforeFocus_ = true;
  QLineEdit::mousePressEvent(e);
}

void TSpinExt::mouseReleaseEvent(QMouseEvent* e) {
  // The middle button pastes the selection where the system has one.
  if (e->button() == Qt::MiddleButton && !CutPasteAllowed()) {
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
}

void TSpinExt::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int h = CalcMinHeight();
  if (height() < h) {
    resize(width(), h);  // the new height comes back as a further resize
    return;
  }
  button_->setGeometry(width() - button_->width() - kButtonInset, 0, button_->width(),
                       height() - kButtonShortening);
  AdjustTextArea();
}

void TSpinExt::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  if (e->type() != QEvent::FontChange && e->type() != QEvent::StyleChange) return;
  updateGeometry();
  if (height() < CalcMinHeight())
    resize(width(), CalcMinHeight());
  else
    AdjustTextArea();
}

int TSpinExt::CalcMinHeight() const {
  const int m = QFontMetrics(font()).height();
  const int system = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
  const int s = std::min(system, m);
  return m + s / 4 + 4 * kBorder + 2;
}

QRect TSpinExt::TextArea() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return contents.marginsRemoved(textMargins()).adjusted(kQtTextPadding, 0, -kQtTextPadding, 0);
}

void TSpinExt::AdjustTextArea() {
  // The button pair's left edge as a resize places it, less the gap; worked
  // out from the width alone so that it holds before the first resize too.
  const int limit = width() - kButtonInset - button_->width() - kTextGap;
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  const int rightMargin = std::max(0, contents.right() + 1 - kQtTextPadding - limit);
  if (textMargins().right() != rightMargin) setTextMargins(0, 0, rightMargin, 0);
}

QSize TSpinExt::sizeHint() const {
  QSize hint = QLineEdit::sizeHint();
  hint.setHeight(std::max(hint.height(), CalcMinHeight()));
  return hint;
}

QSize TSpinExt::minimumSizeHint() const {
  QSize hint = QLineEdit::minimumSizeHint();
  hint.setHeight(std::max(hint.height(), CalcMinHeight()));
  return hint;
}

}  // namespace orolith
