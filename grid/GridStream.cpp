/*
 * Gives the grid's stream mode positioned reads and writes on one open file. Reads go through a
 * single cached aligned block loaded by LoadBlock. Writes go straight to the file and are then
 * copied into that block by KeepInStep, so the cache does not show stale bytes. A failed read or
 * write drops the cache by clearing loaded_.
 */
#include "grid/GridStream.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

GridFileStream::GridFileStream(const std::string& path) : path_(path) {
  sys::Result<sys::File> opened = sys::OpenFile(path, O_RDWR | O_CLOEXEC);
  if (!opened.Ok()) throw FileError(SystemErrorText("Cannot open file", path, opened.error));
  file_ = std::move(opened.value);
  block_ = std::make_unique<unsigned char[]>(BlockSize);
}

bool GridFileStream::Close() {
  loaded_ = false;
  return file_.Close().Ok();
}

void GridFileStream::LoadBlock(std::int64_t blockStart) {
  // Cleared first so that a throwing read leaves no half-loaded block marked valid.
  loaded_ = false;
  const sys::Result<std::size_t> got = sys::ReadAt(file_.Descriptor(), block_.get(), BlockSize, static_cast<off_t>(blockStart));
  if (!got.Ok()) throw FileError(SystemErrorText("Error reading file", path_, got.error));
  blockStart_ = blockStart;
  validLength_ = got.value;
  loaded_ = true;
}

std::size_t GridFileStream::ReadAt(std::int64_t position, void* data, std::size_t size) {
  if (!file_.IsOpen()) throw FileError("File " + path_ + " is closed");
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    // Aligns down to a block boundary: position 70000 uses the block at 65536, offset 4464.
    const std::int64_t start = at - at % static_cast<std::int64_t>(BlockSize);
    if (!loaded_ || blockStart_ != start) LoadBlock(start);
    const std::size_t offset = static_cast<std::size_t>(at - start);
    if (offset >= validLength_) break;  // end of the file
    const std::size_t n = std::min(size - done, validLength_ - offset);
    std::memcpy(out + done, block_.get() + offset, n);
    done += n;
    // A short block marks the end of the file, so no further block is tried. A full block lets the
    // loop go on into the next one.
    if (validLength_ < BlockSize) break;  // the file ends in this block
  }
  return done;
}

void GridFileStream::WriteAt(std::int64_t position, const void* data, std::size_t size) {
  if (!file_.IsOpen()) throw FileError("File " + path_ + " is closed");
  const auto* in = static_cast<const unsigned char*>(data);
  const sys::Status written = sys::WriteAt(file_.Descriptor(), in, size, static_cast<off_t>(position));
  if (!written.Ok()) {
    loaded_ = false;  // part of the run may have reached the file
    throw FileError(SystemErrorText("Error writing file", path_, written.error));
  }
  KeepInStep(position, in, size);
}

void GridFileStream::KeepInStep(std::int64_t position, const unsigned char* data, std::size_t size) {
  if (!loaded_ || size == 0) return;
  const std::int64_t end = position + static_cast<std::int64_t>(size);
  // A file growing where the block saw its end: read the block anew.
  if (validLength_ < BlockSize && end > blockStart_ + static_cast<std::int64_t>(validLength_)) {
    loaded_ = false;
    return;
  }
  const std::int64_t from = std::max(position, blockStart_);
  const std::int64_t to = std::min(end, blockStart_ + static_cast<std::int64_t>(BlockSize));
  if (from >= to) return;
  std::memcpy(block_.get() + (from - blockStart_), data + (from - position), static_cast<std::size_t>(to - from));
}

}  // namespace orolith
