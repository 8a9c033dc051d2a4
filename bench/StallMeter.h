// The longest gap between the ticks of a 5 ms timer on the thread that
// starts it: how long its event loop went without turning; and a way to
// turn it that adds no gaps of its own.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace orolith::bench {

class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  double StopMs() {
    timer_.stop();
    return longest_ / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Turns the event loop until done() holds or timeoutMs pass, the way the
// program's own loop turns: waiting for the next event, never sleeping a
// fixed while (QTest::qWaitFor sleeps 10 ms between rounds, which a stall
// meter would count as the window's). False on the timeout.
template <typename Done>
bool TurnEventLoopUntil(Done done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;  // the loop wakes to look at done() even without events
  wake.start(5);
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace orolith::bench
