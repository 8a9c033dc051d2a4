// Loads a tile's relief (its samples, read once, and the pyramid built from
// them) on a worker thread of its own and hands the result to the
// user-interface thread. Only the latest request is ever delivered: a new
// request, or Cancel, makes a load still running stop early and drops
// whatever it would have delivered.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/relief/ReliefImage.h"

namespace orolith {

class ReliefLoader {
 public:
  // relief, or null and the reason the samples could not be used.
  using Delivered = std::function<void(std::shared_ptr<const ReliefPyramid> relief, const std::string& error)>;

  // delivered runs on context's thread (the user-interface thread, which
  // also makes every call here), unless context is gone by then.
  ReliefLoader(QObject* context, Delivered delivered);
  // Stops a load still running and waits for the worker.
  ~ReliefLoader();
  ReliefLoader(const ReliefLoader&) = delete;
  ReliefLoader& operator=(const ReliefLoader&) = delete;

  void Load(const DemTileHeader& header, const std::string& samplePath);
  void Cancel();
  // A request whose result has not been delivered yet.
  bool Busy() const { return shared_->awaited != 0; }

 private:
  struct Request {
    DemTileHeader header;
    std::string samplePath;
    std::uint64_t number;
  };
  // What the queued deliveries reach; user-interface thread only.
  struct Shared {
    std::uint64_t awaited = 0;  // the request to deliver; 0: none
    Delivered delivered;
  };

  void Work();

  QObject* const context_;
  const std::shared_ptr<Shared> shared_;
  std::uint64_t requests_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;  // guarded by mutex_
  bool quit_ = false;               // guarded by mutex_
  // Set with every new request and by Cancel; the worker clears it when it
  // takes a request.
  std::atomic<bool> abandon_{false};
  std::thread worker_;
};

}  // namespace orolith
