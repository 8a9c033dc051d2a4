#include "app/gui/ReliefLoader.h"

#include <exception>

namespace orolith {

ReliefLoader::ReliefLoader(QObject* context, Delivered delivered)
    : ReliefLoader(
          context,
          [delivered = std::move(delivered)](std::shared_ptr<const TileSetRelief> relief, const std::string& error) {
            delivered(relief ? relief->Overview() : nullptr, error);
          },
          nullptr) {}

ReliefLoader::ReliefLoader(QObject* context, SetDelivered delivered, Fetched fetched)
    : context_(context), shared_(std::make_shared<Shared>()) {
  shared_->delivered = std::move(delivered);
  shared_->fetched = std::move(fetched);
  worker_ = std::thread([this] { Work(); });
}

ReliefLoader::~ReliefLoader() {
  shared_->delivered = nullptr;
  shared_->fetched = nullptr;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.reset();
    fetch_ = {};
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
    pending_ = Request{header, samplePath, nullptr, {}, number};
    fetch_ = {};
    abandon_ = true;
  }
  wake_.notify_one();
}

void ReliefLoader::LoadSet(std::shared_ptr<const TileSet> set, const TileSetRelief::Options& options) {
  if (set->IsSingleTile()) {
    Load(set->Box(), set->Tiles().front().SamplePath);
    return;
  }
  const std::uint64_t number = ++requests_;
  shared_->awaited = number;
  {
    std::lock_guard lock(mutex_);
    pending_ = Request{set->Box(), "", std::move(set), options, number};
    fetch_ = {};
    abandon_ = true;
  }
  wake_.notify_one();
}

void ReliefLoader::Fetch(std::shared_ptr<const TileSetRelief> relief, std::vector<ChunkKey> chunks,
                         std::optional<SamplePlace> sample) {
  if (!relief || !relief->Set()) return;
  {
    std::lock_guard lock(mutex_);
    fetch_ = {std::move(relief), std::deque<ChunkKey>(chunks.begin(), chunks.end()), sample};
  }
  wake_.notify_one();
}

void ReliefLoader::Cancel() {
  shared_->awaited = 0;
  std::lock_guard lock(mutex_);
  pending_.reset();
  fetch_ = {};
  abandon_ = true;
}

void ReliefLoader::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || pending_ || !fetch_.Empty(); });
    if (quit_) break;
    if (pending_) {
      const Request request = std::move(*pending_);
      pending_.reset();
      abandon_ = false;
      lock.unlock();
      reader_.reset();
      LoadRequest(request);
      lock.lock();
      continue;
    }
    FetchOne(lock);
  }
  lock.unlock();
  reader_.reset();
}

void ReliefLoader::LoadRequest(const Request& request) {
  std::shared_ptr<const TileSetRelief> relief;
  std::string error;
  try {
    if (request.set) {
      relief = TileSetRelief::Build(request.set, request.options, &abandon_);
    } else if (auto pyramid = LoadReliefPyramid(request.header, request.samplePath, &abandon_)) {
      relief = TileSetRelief::OfTile(std::move(pyramid));
    }
    if (!relief) return;  // abandoned for a newer request, or cancelled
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

void ReliefLoader::FetchOne(std::unique_lock<std::mutex>& lock) {
  const std::shared_ptr<const TileSetRelief> relief = fetch_.relief;
  const std::optional<SamplePlace> sample = fetch_.sample;
  std::optional<ChunkKey> chunk;
  if (sample) {
    fetch_.sample.reset();
  } else {
    chunk = fetch_.chunks.front();
    fetch_.chunks.pop_front();
  }
  lock.unlock();

  std::string error;
  try {
    if (!reader_ || &reader_->Set() != relief->Set().get()) reader_ = std::make_unique<TileSetReader>(relief->Set());
    if (sample)
      relief->ReadSample(*reader_, sample->first, sample->second);
    else
      relief->Fetch(*reader_, *chunk);
  } catch (const std::bad_alloc&) {
    error = "Not enough memory for the tile preview";
  } catch (const std::exception& e) {
    error = e.what();
  }
  QMetaObject::invokeMethod(
      context_,
      [shared = shared_, relief, error] {
        if (shared->fetched) shared->fetched(relief, error);
      },
      Qt::QueuedConnection);

  lock.lock();
  if (!error.empty() && fetch_.relief == relief) fetch_ = {};
  if (fetch_.Empty() && reader_) {
    lock.unlock();
    // Nothing was written through the descriptors: a failure to close one
    // loses nothing, and the preview has no one to tell.
    (void)reader_->Close();
    lock.lock();
  }
}

}  // namespace orolith
