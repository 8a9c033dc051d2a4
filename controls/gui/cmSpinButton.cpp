/*
 * A press on either half clicks at once and, unless that click ended the press, arms a repeat that
 * waits kFirstRepeatMs and then ticks every kRepeatMs, timed by the widget's own timer or by a
 * lent clock. An error thrown by a click handler is stored and rethrown only after Qt's handling
 * of the event has returned, from event() or RepeatTick(). A release or a failing click stops the
 * repeat and clears the press state.
 */
#include "controls/gui/cmSpinButton.h"

#include <utility>

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimerEvent>

namespace orolith {

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

QRect TSpinButton::UpRect() const { return QRect(0, 0, width(), height() / 2); }

QRect TSpinButton::DownRect() const {
  // With an odd height the lower half takes the spare row: a height of 21 gives the up half 10
  // rows and the down half 11.
  return QRect(0, height() / 2, width(), height() - height() / 2);
}

TSpinButton::Half TSpinButton::HalfAt(QPoint p) const {
  if (UpRect().contains(p)) return Half::Up;
  if (DownRect().contains(p)) return Half::Down;
  return Half::None;
}

bool TSpinButton::event(QEvent* e) {
  const bool result = QWidget::event(e);
  // Presses and timer ticks both pass through here, so an error stored during their handling
  // surfaces only after Qt's code has finished.
  if (auto error = std::exchange(deferredError_, nullptr)) std::rethrow_exception(error);
  return result;
}

void TSpinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (Half half : {Half::Up, Half::Down}) {
    QStyleOption option;
    option.initFrom(this);
    option.rect = half == Half::Up ? UpRect() : DownRect();
    // A half is drawn sunken only while it is held and the pointer is over it.
    const bool down = pressed_ == half && overPressed_;
    option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    option.rect.adjust(2, 1, -2, -1);
    style()->drawPrimitive(half == Half::Up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &option, &painter, this);
  }
}

void TSpinButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const Half half = HalfAt(e->position().toPoint());
  if (half == Half::None) return;
  // The focus moves to the served edit only when that edit is enabled, accepts Tab focus and does
  // not already have it.
  if (focusControl_ && focusControl_->isEnabled() && (focusControl_->focusPolicy() & Qt::TabFocus) &&
      !focusControl_->hasFocus())
    focusControl_->setFocus(Qt::OtherFocusReason);
  pressed_ = half;
  overPressed_ = true;
  update();
  Click(half);
  // A failed click has already cleared pressed_ through StopRepeat, so no repeat is armed after an
  // error.
  if (pressed_ != Half::None) {
    firstRepeat_ = true;
    StartRepeat(kFirstRepeatMs);
  }
}

void TSpinButton::mouseMoveEvent(QMouseEvent* e) {
  if (pressed_ == Half::None) return QWidget::mouseMoveEvent(e);
  const bool over = HalfAt(e->position().toPoint()) == pressed_;
  if (over != overPressed_) {
    overPressed_ = over;
    update();
  }
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || pressed_ == Half::None) return QWidget::mouseReleaseEvent(e);
  StopRepeat();
}

void TSpinButton::timerEvent(QTimerEvent* e) {
  if (e->timerId() != repeat_.timerId()) return QWidget::timerEvent(e);
  Repeat();
}

void TSpinButton::RepeatTick() {
  Repeat();
  if (auto error = std::exchange(deferredError_, nullptr)) std::rethrow_exception(error);
}

void TSpinButton::Repeat() {
  if (pressed_ == Half::None) return;
  // The first tick, after the longer delay, restarts the timer at the shorter repeat interval.
  if (firstRepeat_) {
    firstRepeat_ = false;
    StartRepeat(kRepeatMs);
  }
  // While the pointer is off the held half, ticks keep arriving but make no step.
  if (overPressed_) Click(pressed_);
}

void TSpinButton::StartRepeat(int ms) {
  if (clock_)
    clock_->Start(ms);
  else
    repeat_.start(ms, this);
}

void TSpinButton::Click(Half half) {
  try {
    const auto& handler = half == Half::Up ? OnUpClick : OnDownClick;
    if (handler) handler();
  } catch (...) {
    // The error box that follows takes the mouse; repeating into it would
    // only stack up more of the same error.
    StopRepeat();
    if (!deferredError_) deferredError_ = std::current_exception();
  }
}

void TSpinButton::StopRepeat() {
  if (clock_) clock_->Stop();
  // The widget's own timer is stopped even when a clock is lent, because a repeat may have started
  // before the clock was set.
  repeat_.stop();
  pressed_ = Half::None;
  overPressed_ = false;
  update();
}

}  // namespace orolith
