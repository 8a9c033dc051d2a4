/*
 * Appends collect in one buffer; WriteOut hands them to the OutputFile, and Close does a last
 * WriteOut before closing.
 */
#include "platform/BufferedOutputFile.h"

#include <cstring>

namespace orolith {

BufferedOutputFile::BufferedOutputFile(const std::string& path)
    : file_(path), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
  next_ = buffer_.get();
  end_ = next_ + kBufferSize;
}

void BufferedOutputFile::Append(std::string_view text) {
  // A piece that does not fit writes out what is held first, so order is kept. A piece larger than
  // the whole buffer, e.g. 2 MiB, then goes straight to the file.
  if (text.size() > static_cast<std::size_t>(end_ - next_)) {
    WriteOut();
    if (text.size() > kBufferSize) {
      file_.Write(text.data(), text.size());
      return;
    }
  }
  std::memcpy(next_, text.data(), text.size());
  next_ += text.size();
}

void BufferedOutputFile::Close() {
  WriteOut();
  file_.Close();
}

void BufferedOutputFile::WriteOut() {
  const char* start = buffer_.get();
  const std::size_t size = static_cast<std::size_t>(next_ - start);
  next_ = buffer_.get();  // what could not be written is lost either way
  file_.Write(start, size);
}

}  // namespace orolith
