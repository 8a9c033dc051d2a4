// The up/down button pair of the float spin edit: two halves that step on a
// press and repeat while held, and that hand the keyboard focus to the edit
// they serve instead of taking it.
#pragma once

#include <exception>
#include <functional>

#include <QBasicTimer>
#include <QPointer>
#include <QWidget>

namespace orolith {

class TSpinButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFirstRepeatMs = 400;
  static constexpr int kRepeatMs = 100;

  explicit TSpinButton(QWidget* parent = nullptr);

  std::function<void()> OnUpClick;
  std::function<void()> OnDownClick;

  QWidget* FocusControl() const { return focusControl_; }
  void SetFocusControl(QWidget* control) { focusControl_ = control; }

  // The halves' rectangles in the pair's own coordinates.
  QRect UpRect() const;
  QRect DownRect() const;

  // What times the repeats of a held half. The button has a timer of its
  // own; a test lends it a clock it advances by hand (RepeatTick), so that
  // no result depends on how busy the machine is.
  class RepeatClock {
   public:
    virtual ~RepeatClock() = default;
    // Ticks once ms milliseconds from now, then every ms milliseconds,
    // until Stop or the next Start.
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
  };
  // Not owned; null gives the button its own timer back.
  void SetRepeatClock(RepeatClock* clock) { clock_ = clock; }
  // A tick of a lent clock; an error of the step it makes reaches the caller.
  void RepeatTick();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  enum class Half { None, Up, Down };

  Half HalfAt(QPoint p) const;
  void Click(Half half);
  void Repeat();
  void StartRepeat(int ms);
  void StopRepeat();

  QPointer<QWidget> focusControl_;
  Half pressed_ = Half::None;
  bool overPressed_ = false;  // repeats pause while the pointer is off the held half
  bool firstRepeat_ = false;
  QBasicTimer repeat_;
  RepeatClock* clock_ = nullptr;
  // An error from a click waits until Qt's own event processing has returned,
  // since Qt's widget code is not built to be unwound through.
  std::exception_ptr deferredError_;
};

}  // namespace orolith
