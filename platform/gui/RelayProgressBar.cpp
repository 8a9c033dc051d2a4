/*
 * Coalesces a worker's progress changes into at most one queued delivery at a time. Changed
 * snapshots the state under mutex_ and posts only when no delivery is pending. Deliver runs on the
 * receiver's thread and, if the 16 ms interval has not yet passed, waits out the rest by reposting
 * itself. ApplyNow then copies the snapshot, clears pending_ and sets the target.
 */
#include "platform/gui/RelayProgressBar.h"

#include <QMetaObject>
#include <QTimer>

namespace orolith {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(16);
}

RelayProgressBar::RelayProgressBar(QObject* context, ProgressBar& target)
    : context_(context), receiver_(std::make_unique<QObject>()), target_(target) {}

RelayProgressBar::~RelayProgressBar() = default;

void RelayProgressBar::Changed() {
  std::lock_guard lock(mutex_);
  latest_ = {Min(), Max(), Position(), Visible()};
  if (pending_) return;  // the waiting call will carry this state
  pending_ = true;
  Post(0);
}

void RelayProgressBar::Post(int delayMs) {
  if (!context_) return;
  QObject* receiver = receiver_.get();
  if (delayMs <= 0)
    QMetaObject::invokeMethod(receiver, [this] { Deliver(); }, Qt::QueuedConnection);
  else
    QMetaObject::invokeMethod(
        receiver, [this, receiver, delayMs] { QTimer::singleShot(delayMs, receiver, [this] { Deliver(); }); },
        Qt::QueuedConnection);
}

void RelayProgressBar::Deliver() {
  if (!context_) return;  // the target went with it
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (!pending_) return;
    const auto since = now - lastApplied_;
    if (since < kInterval) {
      // Example: applied 10 ms ago, the wait is 6 ms and the retry comes after 7. The extra
      // millisecond covers the truncation to whole milliseconds.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kInterval - since).count();
      Post(static_cast<int>(wait) + 1);
      return;
    }
  }
  ApplyNow();
}

void RelayProgressBar::ApplyNow() {
  State s;
  {
    std::lock_guard lock(mutex_);
    s = latest_;
    pending_ = false;
    lastApplied_ = std::chrono::steady_clock::now();
  }
  // Order the range updates so that neither is ever refused on the way.
  if (s.max >= target_.Min()) {
    target_.SetMax(s.max);
    target_.SetMin(s.min);
  } else {
    target_.SetMin(s.min);
    target_.SetMax(s.max);
  }
  target_.SetPosition(s.position);
  target_.SetVisible(s.visible);
}

}  // namespace orolith
