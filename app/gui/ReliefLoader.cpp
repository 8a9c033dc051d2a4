#include "app/gui/ReliefLoader.h"

#include <exception>

namespace orolith {

ReliefLoader::ReliefLoader(QObject* context, Delivered delivered)
    : context_(context), shared_(std::make_shared<Shared>()) {
  shared_->delivered = std::move(delivered);
  worker_ = std::thread([this] { Work(); });
}

ReliefLoader::~ReliefLoader() {
  shared_->delivered = nullptr;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.reset();
    abandon_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void ReliefLoader::Load(const DemTileHeader& header, const std::string& samplePath) {
  const std::uint64_t number = ++requests_;
  shared_->awaited = number;
  {
    std::lock_guard lock(mutex_);
    pending_ = Request{header, samplePath, number};
    abandon_ = true;
  }
  wake_.notify_one();
}

void ReliefLoader::Cancel() {
  shared_->awaited = 0;
  std::lock_guard lock(mutex_);
  pending_.reset();
  abandon_ = true;
}

void ReliefLoader::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (quit_) return;
      request = std::move(*pending_);
      pending_.reset();
      abandon_ = false;
    }
    std::shared_ptr<const ReliefPyramid> relief;
    std::string error;
    try {
      relief = LoadReliefPyramid(request.header, request.samplePath, &abandon_);
      if (!relief) continue;  // abandoned for a newer request, or cancelled
    } catch (const std::bad_alloc&) {
      error = "Not enough memory for the tile preview";
    } catch (const std::exception& e) {
      error = e.what();
    }
    QMetaObject::invokeMethod(
        context_,
        [shared = shared_, number = request.number, relief = std::move(relief), error = std::move(error)] {
          if (shared->awaited != number || !shared->delivered) return;
          shared->awaited = 0;
          shared->delivered(relief, error);
        },
        Qt::QueuedConnection);
  }
}

}  // namespace orolith
