/*
 * Loads a tile's big-endian 16-bit samples from its file into private anonymous memory. The load
 * happens at once, from the end in pieces on a background thread, or not at all, with reads done
 * on demand. The descriptor and a shared lock are held while the store is open. CloseTileSamples,
 * which the destructor also runs, stops any loader, frees the memory and closes the file. A
 * background load publishes its progress in loadedFrom_: bytes from that offset on are in memory,
 * and WaitLoadedFrom blocks until a given offset is.
 */
#include "app/TileSamples.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>

#include "platform/ByteOrder.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

TileSampleStore::~TileSampleStore() { CloseTileSamples(); }

// The length travels in the deleter because munmap needs it.
void TileSampleStore::Unmap::operator()(std::uint8_t* p) const { ::munmap(p, length); }

bool TileSampleStore::OpenAndLock(const std::string& path) {
  // O_RDONLY without O_CREAT: a missing tile stays missing. On the ways out
  // below the file is closed, which also drops the lock.
  sys::Result<sys::File> opened = sys::OpenFile(path, O_RDONLY | O_CLOEXEC);
  if (!opened.Ok()) return false;
  const int fd = opened.value.Descriptor();
  // A writer that cooperates takes LOCK_EX; if one is at work now the tile is
  // not in a state to be read.
  if (!sys::Lock(fd, LOCK_SH | LOCK_NB).Ok()) return false;
  const sys::Result<struct stat> st = sys::Fstat(fd);
  if (!st.Ok() || !S_ISREG(st.value.st_mode) || st.value.st_size == 0) return false;
  // size_ is 32-bit so that TileSample's offsets fit; a larger file throws rather than returning
  // false.
  if (st.value.st_size > INT32_MAX) throw RangeCheckError();
  (void)sys::Advise(fd, POSIX_FADV_SEQUENTIAL);  // only a hint
  file_ = std::move(opened.value);
  size_ = static_cast<std::int32_t>(st.value.st_size);
  path_ = path;
  return true;
}

bool TileSampleStore::AllocateData() {
  const std::size_t want = static_cast<std::size_t>(size_);
  // An anonymous private mapping is zero-filled and writable, not tied to the file; the file's
  // bytes are read into it.
  void* memory = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  (void)::madvise(memory, want, MADV_HUGEPAGE);  // only a hint
  data_ = Memory(static_cast<std::uint8_t*>(memory), Unmap{want});
  return true;
}

bool TileSampleStore::OpenTileSamples(const std::string& path) {
  if (!OpenAndLock(path)) return false;
  const std::size_t want = static_cast<std::size_t>(size_);
  // A read error, or a file that shrank under us, loads nothing.
  if (!AllocateData() || sys::Read(file_.Descriptor(), data_.get(), want).value != want) {
    CloseTileSamples();
    return false;
  }
  // 0 marks the whole file as loaded, so WaitLoadedFrom returns at once for any offset.
  loadedFrom_ = 0;
  return true;
}

bool TileSampleStore::OpenTileSamplesFromEnd(const std::string& path) {
  if (!OpenAndLock(path)) return false;
  if (!AllocateData()) {
    CloseTileSamples();
    return false;
  }
  // Set before the thread starts: nothing is loaded yet, so every wait blocks until the loader
  // passes its offset.
  loadedFrom_ = static_cast<std::size_t>(size_);
  loadError_ = 0;
  stopLoading_ = false;
  // The thread captures this; StopLoading, reached through CloseTileSamples, joins it before the
  // memory goes.
  loader_ = std::thread([this] { LoadFromEnd(); });
  return true;
}

void TileSampleStore::LoadFromEnd() {
  // Pieces small enough that the first rows are soon there, large enough
  // that the hand-over costs nothing.
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::size_t end = static_cast<std::size_t>(size_);
  int error = 0;
  while (end > 0 && !stopLoading_.load(std::memory_order_relaxed)) {
    // Example: a 2.5 MiB file is read as bytes [1.5 MiB, 2.5 MiB), then [0.5, 1.5), then [0, 0.5).
    const std::size_t start = end > kPiece ? end - kPiece : 0;
    const std::size_t want = end - start;
    const sys::Result<std::size_t> read =
        sys::ReadAt(file_.Descriptor(), data_.get() + start, want, static_cast<off_t>(start));
    if (read.value != want) {
      error = read.error != 0 ? read.error : ENODATA;  // no error: the file has shrunk
      break;
    }
    end = start;
    // Published under the mutex, so a waiter between testing its predicate and sleeping cannot
    // miss the notify.
    std::lock_guard lock(loadMutex_);
    loadedFrom_.store(start, std::memory_order_release);
    loadProgress_.notify_all();
  }
  std::lock_guard lock(loadMutex_);
  // A stop before offset 0 with no read error becomes ECANCELED, so waiters wake and throw instead
  // of waiting for ever.
  if (end > 0) loadError_ = error != 0 ? error : ECANCELED;
  loadProgress_.notify_all();
}

void TileSampleStore::WaitLoadedFrom(std::size_t offset) {
  // Fast path: no lock once the offset is loaded.
  if (loadedFrom_.load(std::memory_order_acquire) <= offset) return;
  std::unique_lock lock(loadMutex_);
  loadProgress_.wait(lock, [&] { return loadedFrom_.load(std::memory_order_acquire) <= offset || loadError_ != 0; });
  if (loadedFrom_.load(std::memory_order_acquire) > offset)
    throw FileError(SystemErrorText("Can not read", path_, loadError_));
}

void TileSampleStore::StopLoading() {
  if (!loader_.joinable()) return;
  // The loader tests the flag between pieces, so the join waits for at most one piece's read.
  stopLoading_ = true;
  loader_.join();
}

bool TileSampleStore::OpenTileSamplesUnloaded(const std::string& path) { return OpenAndLock(path); }

void TileSampleStore::ReadFileAt(std::size_t offset, void* data, std::size_t size) const {
  const sys::Result<std::size_t> read = sys::ReadAt(file_.Descriptor(), data, size, static_cast<off_t>(offset));
  // A short read without an errno is reported as ENODATA.
  if (read.value != size)
    throw FileError(SystemErrorText("Can not read", path_, read.error != 0 ? read.error : ENODATA));
}

std::int16_t TileSampleStore::TileSample(std::int32_t NumCol, std::int32_t r, std::int32_t k) const {
  using namespace checked;
  // r and k count from 1. Example: NumCol 1201, r 2, k 1 gives index 1201 and byte offset 2402.
  const std::int32_t index = Add(Mul(NumCol, Sub(r, 1)), Sub(k, 1));
  const std::int32_t offset = Mul(2, index);
  // The offset must leave two bytes for the sample.
  if (offset < 0 || offset > size_ - 2) throw RangeCheckError();
  return LoadBigEndian<std::int16_t>(data_.get() + offset);
}

std::vector<std::string> TileSampleStore::CloseTileSamples() {
  StopLoading();
  std::vector<std::string> failures;
  // Freed only after StopLoading, as the loader writes into this memory.
  data_.reset();
  size_ = 0;
  path_.clear();
  // The lock goes with the descriptor.
  if (!file_.Close().Ok()) failures.push_back("No Closing");
  return failures;
}

TileSampleStore::Memory TileSampleStore::ReleaseData(std::vector<std::string>& failures) {
  // A load still under way finishes first: only a whole file is handed over.
  if (loader_.joinable()) loader_.join();
  Memory data(nullptr, Unmap{0});
  // Handed out only if the loader reached offset 0. A failed or cancelled load hands out null, and
  // its memory is freed.
  if (loadedFrom_.load() == 0) data = std::move(data_);
  data_ = Memory(nullptr, Unmap{0});
  for (std::string& failure : CloseTileSamples()) failures.push_back(std::move(failure));
  return data;
}

namespace {

void RequireSize(const std::string& path, std::int64_t size, std::int32_t numRow, std::int32_t numCol) {
  // In 64 bits, rows times columns times 2 cannot overflow.
  const std::int64_t needed = std::int64_t{numRow} * numCol * 2;
  if (size < needed)
    throw Error("The sample file " + path + " is too short: it holds " + std::to_string(size) + " bytes, but " +
                std::to_string(numRow) + " rows of " + std::to_string(numCol) + " samples need " +
                std::to_string(needed) + " bytes");
}

}  // namespace

void RequireWholeTile(const TileSampleStore& samples, std::int32_t numRow, std::int32_t numCol) {
  if (!samples.Data()) throw Error("The tile's samples are not loaded");
  RequireSize(samples.Path(), samples.Size(), numRow, numCol);
}

void RequireWholeTileFile(const std::string& path, std::int32_t numRow, std::int32_t numCol) {
  const sys::Result<struct stat> st = sys::Stat(path);
  // Missing, non-regular and empty files pass here; only a regular file that is too short is
  // refused.
  if (!st.Ok() || !S_ISREG(st.value.st_mode) || st.value.st_size == 0) return;
  RequireSize(path, st.value.st_size, numRow, numCol);
}

}  // namespace orolith
