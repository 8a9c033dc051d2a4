#include "app/TileSamples.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Checked.h"
#include "platform/Errors.h"

namespace orolith {

TileSampleStore::~TileSampleStore() { CloseTileSamples(); }

void TileSampleStore::Unmap::operator()(std::uint8_t* p) const { ::munmap(p, length); }

bool TileSampleStore::MapTileFile(const std::string& path) {
  // O_RDONLY without O_CREAT: a missing tile stays missing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A writer that cooperates takes LOCK_EX; if one is at work now the tile is
  // not in a state to be read.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);  // closing also drops the lock
    return false;
  }
  if (st.st_size > INT32_MAX) {
    ::close(fd);
    throw RangeCheckError();
  }
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // only a hint
  fd_ = fd;
  size_ = static_cast<std::int32_t>(st.st_size);
  path_ = path;
  return true;
}

bool TileSampleStore::OpenTileSamples(const std::string& path) {
  if (!MapTileFile(path)) return false;
  const std::size_t want = static_cast<std::size_t>(size_);
  void* memory = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory != MAP_FAILED) {
    (void)::madvise(memory, want, MADV_HUGEPAGE);  // only a hint
    data_ = Memory(static_cast<std::uint8_t*>(memory), Unmap{want});
  }
  std::size_t done = 0;
  while (data_ && done < want) {
    const ssize_t n = ::read(fd_, data_.get() + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a read error, or the file shrank under us
    done += static_cast<std::size_t>(n);
  }
  if (!data_ || done != want) {
    CloseTileSamples();
    return false;
  }
  return true;
}

std::int16_t TileSampleStore::TileSample(std::int32_t NumCol, std::int32_t r, std::int32_t k) const {
  using namespace checked;
  const std::int32_t index = Add(Mul(NumCol, Sub(r, 1)), Sub(k, 1));
  const std::int32_t offset = Mul(2, index);
  if (offset < 0 || offset > size_ - 2) throw RangeCheckError();
  return BigEndianSample(data_.get() + offset);
}

std::vector<std::string> TileSampleStore::CloseTileSamples() {
  std::vector<std::string> failures;
  data_.reset();
  size_ = 0;
  path_.clear();
  if (fd_ >= 0) {
    // The lock goes with the descriptor.
    if (::close(fd_) != 0) failures.push_back("No Closing");
    fd_ = -1;
  }
  return failures;
}

TileSampleStore::Memory TileSampleStore::ReleaseData(std::vector<std::string>& failures) {
  Memory data = std::move(data_);
  data_ = Memory(nullptr, Unmap{0});
  for (std::string& failure : CloseTileSamples()) failures.push_back(std::move(failure));
  return data;
}

namespace {

void RequireSize(const std::string& path, std::int64_t size, std::int32_t numRow, std::int32_t numCol) {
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
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
  RequireSize(path, st.st_size, numRow, numCol);
}

}  // namespace orolith
