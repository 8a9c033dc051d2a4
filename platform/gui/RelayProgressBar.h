// A progress bar that a worker thread drives. Its state reaches a progress
// bar of the user-interface thread as queued calls: at most one call waits at
// a time, at most about 60 reach the target in a second, and the last state
// always arrives, so a long run never floods the event queue.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/ProgressBar.h"

namespace orolith {

class RelayProgressBar : public ProgressBar {
 public:
  // context: an object of the user-interface thread whose life bounds the
  // relay's calls; target: the bar shown there. Made on that thread; calls
  // still waiting when the relay goes are dropped.
  RelayProgressBar(QObject* context, ProgressBar& target);
  ~RelayProgressBar() override;

  // Applies the latest state to the target now; user-interface thread only.
  void ApplyNow();

 protected:
  void Changed() override;

 private:
  struct State {
    int min = 0, max = 100, position = 0;
    bool visible = true;
  };
  void Post(int delayMs);
  void Deliver();

  QPointer<QObject> context_;
  // Receives the queued calls: they go with it, so none reaches a relay
  // that is gone.
  std::unique_ptr<QObject> receiver_;
  ProgressBar& target_;
  std::mutex mutex_;
  State latest_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point lastApplied_{};
};

}  // namespace orolith
