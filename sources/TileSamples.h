// A tile's sample file (NAME.dem) held whole in memory, as the tile preview
// loads it: NumRow x NumCol big-endian signed 16-bit samples, row after row
// from the north-west corner, no header. (The conversions read only their
// windows, through TileSetReader.)
//
// The tile is only read: the file is opened read-only, never created and
// never written, and a shared advisory lock (flock) is held from opening to
// closing so that cooperating writers stay out while the samples are in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/TileSetReader.h"  // kCannotOpenFile
#include "platform/SystemCalls.h"

namespace orolith {

class TileSampleStore {
 public:
  // Anonymous memory of its own (huge pages where the system gives them:
  // first-touch faults dominate loading a large tile otherwise).
  struct Unmap {
    std::size_t length;
    void operator()(std::uint8_t* p) const;
  };
  using Memory = std::unique_ptr<std::uint8_t, Unmap>;

  TileSampleStore() = default;
  ~TileSampleStore();  // closes what is still open, silently
  TileSampleStore(const TileSampleStore&) = delete;
  TileSampleStore& operator=(const TileSampleStore&) = delete;

  // Loads the file at path (see TileSamplePath) whole, by one sequential read
  // loop. True: samples can be fetched until CloseTileSamples. False: the file
  // is missing, empty, locked by a writer, unreadable or does not fit in
  // memory; nothing is loaded, nothing is left open, nothing is created, and
  // the caller reports "Can not open file". A file of 2 GiB or more raises
  // RangeCheckError (nothing left open either). Must not be called while open.
  bool OpenTileSamples(const std::string& path);

  // Sample at 1-based row r and column k of a tile NumCol columns wide. The
  // index arithmetic is signed 32-bit and checked (IntegerOverflowError);
  // a sample outside the loaded bytes raises RangeCheckError, so callers
  // that clamp to the tile and check Size() first never see it.
  std::int16_t TileSample(std::int32_t NumCol, std::int32_t r, std::int32_t k) const;

  // Releases the memory, the lock and the file. Returns the texts of the
  // releasing steps that failed ("No Closing" when the file could not be
  // closed) for the caller to show in error boxes; the store counts as
  // closed afterwards either way. Harmless when nothing is open.
  std::vector<std::string> CloseTileSamples();

  // Closes as CloseTileSamples does (its failures go to failures) but hands
  // the loaded bytes (Size() of them, page-aligned) to the caller instead of
  // freeing them: for a reader that keeps the samples after the file and its
  // lock are released. Null when nothing is loaded.
  Memory ReleaseData(std::vector<std::string>& failures);

  bool IsOpen() const { return file_.IsOpen(); }
  // Bytes loaded (the file's size); 0 when closed.
  std::int32_t Size() const { return size_; }
  // The loaded bytes, Size() of them; null when closed.
  const std::uint8_t* Data() const { return data_.get(); }
  const std::string& Path() const { return path_; }

 private:
  // The first part of the load: the file opened read-only, the shared lock
  // taken, the size known; nothing read yet.
  bool OpenAndLock(const std::string& path);
  bool AllocateData();

  sys::File file_;
  std::int32_t size_ = 0;
  Memory data_{nullptr, Unmap{0}};
  std::string path_;
};

// Refuses samples that are not loaded or do not hold numRow x numCol
// samples, with an Error naming the file and both sizes.
void RequireWholeTile(const TileSampleStore& samples, std::int32_t numRow, std::int32_t numCol);

}  // namespace orolith
