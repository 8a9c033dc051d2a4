#include "GridStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"

namespace orolith {


GridFileStream::GridFileStream(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw FileError(SystemErrorText("Cannot open file", path, errno));
  block_ = std::make_unique<unsigned char[]>(BlockSize);
}

GridFileStream::~GridFileStream() {
  try {
    Close();
  } catch (...) {
  }
}

void GridFileStream::RaiseWriteError(int errnum) {
  throw FileError(SystemErrorText("Error writing file", path_, errnum));
}

void GridFileStream::Flush() {
  if (fd_ < 0 || dirtyEnd_ <= dirtyBegin_) return;
  const unsigned char* data = block_.get() + dirtyBegin_;
  std::size_t left = dirtyEnd_ - dirtyBegin_;
  off_t at = static_cast<off_t>(blockStart_ + static_cast<std::int64_t>(dirtyBegin_));
  // Whatever happens, these bytes are no longer pending: a failure is
  // reported once, and the block no longer claims to mirror the file.
  dirtyBegin_ = dirtyEnd_ = 0;
  while (left > 0) {
    ssize_t n = ::pwrite(fd_, data, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      loaded_ = false;
      RaiseWriteError(err);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
    at += n;
  }
}

void GridFileStream::Close() {
  if (fd_ < 0) return;
  int flushError = 0;
  std::string flushMessage;
  try {
    Flush();
  } catch (const FileError& e) {
    flushError = 1;
    flushMessage = e.what();
  }
  int rc = ::close(fd_);
  int closeErrno = errno;
  fd_ = -1;
  blockStart_ = -1;
  loaded_ = false;
  if (flushError) throw FileError(flushMessage);
  if (rc != 0 && closeErrno != EINTR) RaiseWriteError(closeErrno);
}

void GridFileStream::SelectBlock(std::int64_t blockStart) {
  if (blockStart == blockStart_) return;
  Flush();
  blockStart_ = blockStart;
  loaded_ = false;
  validLength_ = 0;
}

void GridFileStream::LoadBlock() {
  // Pending bytes go out first so the read sees them.
  Flush();
  std::size_t got = 0;
  while (got < BlockSize) {
    ssize_t n = ::pread(fd_, block_.get() + got, BlockSize - got,
                        static_cast<off_t>(blockStart_ + static_cast<std::int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FileError(SystemErrorText("Error reading file", path_, errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  validLength_ = got;
  loaded_ = true;
}

std::size_t GridFileStream::ReadAt(std::int64_t position, void* data, std::size_t size) {
  if (fd_ < 0) throw FileError("File " + path_ + " is closed");
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    std::int64_t at = position + static_cast<std::int64_t>(done);
    std::int64_t start = at - at % static_cast<std::int64_t>(BlockSize);
    SelectBlock(start);
    if (!loaded_) LoadBlock();
    std::size_t offset = static_cast<std::size_t>(at - start);
    if (offset >= validLength_) break;  // end of the file
    std::size_t n = std::min(size - done, validLength_ - offset);
    std::memcpy(out + done, block_.get() + offset, n);
    done += n;
    if (validLength_ < BlockSize && offset + n >= validLength_) break;
  }
  return done;
}

void GridFileStream::WriteAt(std::int64_t position, const void* data, std::size_t size) {
  if (fd_ < 0) throw FileError("File " + path_ + " is closed");
  const auto* in = static_cast<const unsigned char*>(data);
  if (size >= BlockSize) {
    // A run of a block or more gains nothing from the buffer: pending bytes
    // go out first, a block the run overlaps is dropped, the run is written
    // as it stands.
    Flush();
    const std::int64_t end = position + static_cast<std::int64_t>(size);
    if (blockStart_ >= 0 && blockStart_ < end && position < blockStart_ + static_cast<std::int64_t>(BlockSize)) {
      blockStart_ = -1;
      loaded_ = false;
      validLength_ = 0;
    }
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(position + static_cast<std::int64_t>(done)));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) RaiseWriteError(n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    return;
  }
  std::size_t done = 0;
  while (done < size) {
    std::int64_t at = position + static_cast<std::int64_t>(done);
    std::int64_t start = at - at % static_cast<std::int64_t>(BlockSize);
    SelectBlock(start);
    std::size_t offset = static_cast<std::size_t>(at - start);
    std::size_t n = std::min(size - done, BlockSize - offset);
    bool dirty = dirtyEnd_ > dirtyBegin_;
    if (loaded_) {
      // Past the end of the file the gap reads as zeros, as the file's will.
      if (offset > validLength_) std::memset(block_.get() + validLength_, 0, offset - validLength_);
      validLength_ = std::max(validLength_, offset + n);
    } else if (dirty && (offset > dirtyEnd_ || offset + n < dirtyBegin_)) {
      // Without the file's bytes in memory the pending run must stay one
      // piece: a gap in it would overwrite the file with stale memory.
      Flush();
      dirty = false;
    }
    std::memcpy(block_.get() + offset, in + done, n);
    dirtyBegin_ = dirty ? std::min(dirtyBegin_, offset) : offset;
    dirtyEnd_ = dirty ? std::max(dirtyEnd_, offset + n) : offset + n;
    done += n;
  }
}

}  // namespace orolith
