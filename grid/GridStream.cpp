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
  for (Block& block : blocks_) block.bytes = std::make_unique<unsigned char[]>(BlockSize);
}

bool GridFileStream::Close() {
  ForgetBlocks();
  return file_.Close().Ok();
}

void GridFileStream::ForgetBlocks() {
  for (Block& block : blocks_) block.loaded = false;
}

GridFileStream::Block& GridFileStream::BlockAt(std::int64_t blockStart) {
  Block* oldest = &blocks_[0];
  for (Block& block : blocks_) {
    if (block.loaded && block.start == blockStart) {
      block.lastUse = ++uses_;
      return block;
    }
    if (!block.loaded) {
      oldest = &block;
    } else if (oldest->loaded && block.lastUse < oldest->lastUse) {
      oldest = &block;
    }
  }
  Block& block = *oldest;
  block.loaded = false;
  const sys::Result<std::size_t> got =
      sys::ReadAt(file_.Descriptor(), block.bytes.get(), BlockSize, static_cast<off_t>(blockStart));
  if (!got.Ok()) throw FileError(SystemErrorText("Error reading file", path_, got.error));
  block.start = blockStart;
  block.validLength = got.value;
  block.loaded = true;
  block.lastUse = ++uses_;
  return block;
}

std::size_t GridFileStream::ReadAt(std::int64_t position, void* data, std::size_t size) {
  if (!file_.IsOpen()) throw FileError("File " + path_ + " is closed");
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t at = position + static_cast<std::int64_t>(done);
    const Block& block = BlockAt(at - at % static_cast<std::int64_t>(BlockSize));
    const std::size_t offset = static_cast<std::size_t>(at - block.start);
    if (offset >= block.validLength) break;  // end of the file
    const std::size_t n = std::min(size - done, block.validLength - offset);
    std::memcpy(out + done, block.bytes.get() + offset, n);
    done += n;
    if (block.validLength < BlockSize) break;  // the file ends in this block
  }
  return done;
}

void GridFileStream::WriteAt(std::int64_t position, const void* data, std::size_t size) {
  if (!file_.IsOpen()) throw FileError("File " + path_ + " is closed");
  const auto* in = static_cast<const unsigned char*>(data);
  const sys::Status written = sys::WriteAt(file_.Descriptor(), in, size, static_cast<off_t>(position));
  if (!written.Ok()) {
    ForgetBlocks();  // part of the run may have reached the file
    throw FileError(SystemErrorText("Error writing file", path_, written.error));
  }
  for (Block& block : blocks_) KeepInStep(block, position, in, size);
}

void GridFileStream::KeepInStep(Block& block, std::int64_t position, const unsigned char* data, std::size_t size) {
  if (!block.loaded || size == 0) return;
  const std::int64_t end = position + static_cast<std::int64_t>(size);
  // A file growing where the block saw its end: read the block anew.
  if (block.validLength < BlockSize && end > block.start + static_cast<std::int64_t>(block.validLength)) {
    block.loaded = false;
    return;
  }
  const std::int64_t from = std::max(position, block.start);
  const std::int64_t to = std::min(end, block.start + static_cast<std::int64_t>(BlockSize));
  if (from >= to) return;
  std::memcpy(block.bytes.get() + (from - block.start), data + (from - position), static_cast<std::size_t>(to - from));
}

}  // namespace orolith
