#include "GridStream.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

GridFileStream::GridFileStream(const std::string& path) : path_(path) {
  const sys::Result<int> opened = sys::Open(path, O_RDWR | O_CLOEXEC);
  if (!opened.Ok()) throw FileError(SystemErrorText("Cannot open file", path, opened.error));
  fd_ = opened.value;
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
  const std::size_t size = dirtyEnd_ - dirtyBegin_;
  const off_t at = static_cast<off_t>(blockStart_ + static_cast<std::int64_t>(dirtyBegin_));
  // Whatever happens, these bytes are no longer pending: a failure is
  // reported once, and the block no longer claims to mirror the file.
  dirtyBegin_ = dirtyEnd_ = 0;
  const sys::Status written = sys::WriteAt(fd_, data, size, at);
  if (!written.Ok()) {
    loaded_ = false;
    RaiseWriteError(written.error);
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
  const sys::Status closed = sys::Close(fd_);
  fd_ = -1;
  blockStart_ = -1;
  loaded_ = false;
  if (flushError) throw FileError(flushMessage);
  if (!closed.Ok()) RaiseWriteError(closed.error);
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
  const sys::Result<std::size_t> got =
      sys::ReadAt(fd_, block_.get(), BlockSize, static_cast<off_t>(blockStart_));
  if (!got.Ok()) throw FileError(SystemErrorText("Error reading file", path_, got.error));
  validLength_ = got.value;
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
    const sys::Status written = sys::WriteAt(fd_, in, size, static_cast<off_t>(position));
    if (!written.Ok()) RaiseWriteError(written.error);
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
