// Loads a tile's relief (its samples, read once, and the pyramid built from
// them) or a tile set's overview on a worker thread of its own and hands the
// result to the user-interface thread, with the first picture drawn there
// too when asked, so that the user-interface thread need not draw it. Only
// the latest request is ever delivered: a new request, or Cancel, makes a
// load still running stop early and drops whatever it would have delivered.
//
// Once a set's relief is shown, the same worker reads the chunks and the
// sample a view asks for into that relief's cache, telling the
// user-interface thread as each arrives.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sources/TileSet.h"
#include "app/relief/ReliefImage.h"
#include "app/relief/TileSetRelief.h"

namespace orolith {

class ReliefLoader {
 public:
  // relief, or null and the reason the samples could not be used.
  using Delivered = std::function<void(std::shared_ptr<const ReliefPyramid> relief, const std::string& error)>;
  // What LoadSet delivers: the relief, and the picture of the view it was
  // asked to draw first (empty when none was asked for), its chunks read.
  struct Loaded {
    std::shared_ptr<const TileSetRelief> relief;
    ReliefView view;
    RgbImage picture;
  };
  using SetDelivered = std::function<void(Loaded loaded, const std::string& error)>;
  struct FirstView {
    ReliefView view;
    Rgb background = 0;
  };
  // Something asked of Fetch is in relief's cache now; or error says why a
  // read failed (and what was still to be read for relief is dropped).
  using Fetched = std::function<void(const std::shared_ptr<const TileSetRelief>& relief, const std::string& error)>;
  // A box row and column (0-based).
  using SamplePlace = std::pair<std::int64_t, std::int64_t>;

  // The callbacks run on context's thread (the user-interface thread, which
  // also makes every call here), unless context is gone by then.
  ReliefLoader(QObject* context, Delivered delivered);
  ReliefLoader(QObject* context, SetDelivered delivered, Fetched fetched);
  // Stops a load still running and waits for the worker.
  ~ReliefLoader();
  ReliefLoader(const ReliefLoader&) = delete;
  ReliefLoader& operator=(const ReliefLoader&) = delete;

  // A single tile's pyramid.
  void Load(const DemTileHeader& header, const std::string& samplePath);
  // The set's relief, as TileSetRelief::Load reads it.
  void LoadSet(std::shared_ptr<const TileSet> set, const TileSetRelief::Options& options = {},
               std::optional<FirstView> first = std::nullopt);
  // Reads sample (first, when given) and then chunks, in their order, into
  // relief's cache. Replaces whatever an earlier Fetch still had to read.
  void Fetch(std::shared_ptr<const TileSetRelief> relief, std::vector<ChunkKey> chunks,
             std::optional<SamplePlace> sample);
  void Cancel();
  // A load whose result has not been delivered yet.
  bool Busy() const { return shared_->awaited != 0; }

 private:
  struct Request {
    std::shared_ptr<const TileSet> set;
    TileSetRelief::Options options;
    std::optional<FirstView> first;
    std::uint64_t number = 0;
  };
  struct FetchWork {
    std::shared_ptr<const TileSetRelief> relief;
    std::deque<ChunkKey> chunks;
    std::optional<SamplePlace> sample;
    bool Empty() const { return !sample && chunks.empty(); }
  };
  // What the queued deliveries reach; user-interface thread only.
  struct Shared {
    std::uint64_t awaited = 0;  // the request to deliver; 0: none
    SetDelivered delivered;
    Fetched fetched;
  };

  void Enqueue(Request request);
  void Work();
  void LoadRequest(const Request& request);
  // Reads one item of fetch_ (taken under the lock) and tells of it.
  void FetchOne(std::unique_lock<std::mutex>& lock);

  QObject* const context_;
  const std::shared_ptr<Shared> shared_;
  std::uint64_t requests_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;  // guarded by mutex_
  FetchWork fetch_;                 // guarded by mutex_
  bool quit_ = false;               // guarded by mutex_
  // Set with every new request and by Cancel; the worker clears it when it
  // takes a request.
  std::atomic<bool> abandon_{false};
  // The worker's reader of the set it fetches for; its files are closed
  // whenever nothing is left to read, so that no lock is held for long.
  std::unique_ptr<TileSetReader> reader_;
  std::thread worker_;
};

}  // namespace orolith
