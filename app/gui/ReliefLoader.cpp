/*
 * Runs one worker thread that, woken through wake_, takes the newest load request or, when none is
 * pending, one item of fetch work at a time. Enqueue replaces any pending request and sets
 * abandon_, which the running load polls so that it stops early. Results go back to context_'s
 * thread as queued calls that carry shared_. There a delivery whose number no longer matches
 * awaited, or that arrives after the destructor cleared the callbacks, does nothing. Fetches share
 * one TileSetReader, which the worker closes whenever fetch_ runs empty.
 */
#include "app/gui/ReliefLoader.h"

#include <exception>

namespace orolith {

// Wraps Delivered so that it gets the relief's Overview, or null when the load failed, and passes
// no Fetched callback.
ReliefLoader::ReliefLoader(QObject* context, Delivered delivered)
    : ReliefLoader(
          context,
          [delivered = std::move(delivered)](Loaded loaded, const std::string& error) {
            delivered(loaded.relief ? loaded.relief->Overview() : nullptr, error);
          },
          nullptr) {}

ReliefLoader::ReliefLoader(QObject* context, SetDelivered delivered, Fetched fetched)
    : context_(context), shared_(std::make_shared<Shared>()) {
  shared_->delivered = std::move(delivered);
  shared_->fetched = std::move(fetched);
  // worker_ is the last member, so every member the worker reads is already built when it starts.
  worker_ = std::thread([this] { Work(); });
}

ReliefLoader::~ReliefLoader() {
  // Queued calls that are still waiting hold shared_ and may run after the loader is gone; with
  // both callbacks cleared they do nothing.
  shared_->delivered = nullptr;
  shared_->fetched = nullptr;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.reset();
    fetch_ = {};
    // abandon_ makes a load still running return early, so join does not wait for the whole load.
    abandon_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void ReliefLoader::Load(const DemTileHeader& header, const std::string& samplePath) {
  LoadSet(TileSet::SingleTile(header, samplePath));
}

void ReliefLoader::LoadSet(std::shared_ptr<const TileSet> set, const TileSetRelief::Options& options,
                           std::optional<FirstView> first) {
  Enqueue({std::move(set), options, first});
}

void ReliefLoader::Enqueue(Request request) {
  // Numbers start at 1, so an awaited of 0 can mean none. A second LoadSet gets number 2, and a
  // late result of request 1 then fails the check made before delivery.
  request.number = ++requests_;
  shared_->awaited = request.number;
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(request);
    // Fetch work queued for the relief being replaced is dropped with it.
    fetch_ = {};
    abandon_ = true;
  }
  wake_.notify_one();
}

void ReliefLoader::Fetch(std::shared_ptr<const TileSetRelief> relief, std::vector<ChunkKey> chunks,
                         std::optional<SamplePlace> sample) {
  // A relief with no set has nothing to read, so such calls are ignored.
  if (!relief || !relief->Set()) return;
  {
    std::lock_guard lock(mutex_);
    fetch_ = {std::move(relief), std::deque<ChunkKey>(chunks.begin(), chunks.end()), sample};
  }
  wake_.notify_one();
}

void ReliefLoader::Cancel() {
  // Busy turns false at once, and any result already queued fails the awaited check.
  shared_->awaited = 0;
  std::lock_guard lock(mutex_);
  pending_.reset();
  fetch_ = {};
  abandon_ = true;
}

void ReliefLoader::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // The predicate also covers spurious wakeups.
    wake_.wait(lock, [this] { return quit_ || pending_ || !fetch_.Empty(); });
    if (quit_) break;
    // A pending request is taken before any fetch work.
    if (pending_) {
      const Request request = std::move(*pending_);
      pending_.reset();
      // Cleared under the lock as the request is taken, so only a later Enqueue or Cancel can set
      // it again.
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
  Loaded loaded;
  std::string error;
  try {
    // Load polls abandon_ and returns null once it is set.
    loaded.relief = TileSetRelief::Load(request.set, request.options, &abandon_);
    if (!loaded.relief) return;  // abandoned for a newer request, or cancelled
    if (request.first) {
      loaded.view = request.first->view;
      std::vector<ChunkKey> missing;
      loaded.relief->Render(loaded.view, request.first->background, loaded.picture, &missing);
      if (!missing.empty()) {
        // Read here too, the first picture comes whole; the files are
        // closed again before it is delivered.
        try {
          TileSetReader reader(request.set);
          for (const ChunkKey& key : missing) {
            if (abandon_) return;
            loaded.relief->Fetch(reader, key);
          }
          (void)reader.Close();
          // Drawn again now that the chunks reported missing are cached.
          loaded.relief->Render(loaded.view, request.first->background, loaded.picture);
        } catch (const std::exception&) {
          // The overview is there: the window draws without the picture,
          // asks for the chunks itself and says what cannot be read.
          loaded.picture = {};
        }
      }
    }
  } catch (const std::bad_alloc&) {
    loaded = {};
    error = "Not enough memory for the tile preview";
  } catch (const std::exception& e) {
    loaded = {};
    error = e.what();
  }
  // Posted for success and failure alike. The lambda holds its own copy of shared_, so it stays
  // valid if the loader is destroyed first.
  QMetaObject::invokeMethod(
      context_,
      [shared = shared_, number = request.number, loaded = std::move(loaded), error = std::move(error)]() mutable {
        if (shared->awaited != number || !shared->delivered) return;
        // Reset before the callback runs, so Busy is already false inside it.
        shared->awaited = 0;
        shared->delivered(std::move(loaded), error);
      },
      Qt::QueuedConnection);
}

void ReliefLoader::FetchOne(std::unique_lock<std::mutex>& lock) {
  // Copied under the lock, because Fetch may replace fetch_ once the lock is released.
  const std::shared_ptr<const TileSetRelief> relief = fetch_.relief;
  const std::optional<SamplePlace> sample = fetch_.sample;
  std::optional<ChunkKey> chunk;
  // Work calls this only when fetch_ is not Empty, so without a sample there is at least one
  // chunk. The sample is read first.
  if (sample) {
    fetch_.sample.reset();
  } else {
    chunk = fetch_.chunks.front();
    fetch_.chunks.pop_front();
  }
  lock.unlock();

  std::string error;
  try {
    // A new reader is opened only when the relief belongs to a different set than the open one.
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
  // An error drops the rest of this relief's work, unless Fetch has already replaced it with other
  // work.
  if (!error.empty() && fetch_.relief == relief) fetch_ = {};
  // The lock is released around Close, so a Fetch from the user-interface thread does not wait on
  // the files.
  if (fetch_.Empty() && reader_) {
    lock.unlock();
    // Nothing was written through the descriptors: a failure to close one
    // loses nothing, and the preview has no one to tell.
    (void)reader_->Close();
    lock.lock();
  }
}

}  // namespace orolith
