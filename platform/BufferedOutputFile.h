// An output file written through one large buffer, for output made of many
// small pieces. A piece is appended, or made in place: Reserve gives room in
// the buffer, Commit keeps what was used of it. The file replaces its target
// only when Close succeeds, as an OutputFile does; every failure raises
// FileError naming the file.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/OutputFile.h"

namespace orolith {

class BufferedOutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  // Opens the way to path, as OutputFile does.
  explicit BufferedOutputFile(const std::string& path);
  // Reached without Close on the error ways: what is held is dropped and the
  // file let go of as OutputFile lets go of it (a target being replaced
  // stays as it was).
  ~BufferedOutputFile() = default;
  BufferedOutputFile(const BufferedOutputFile&) = delete;
  BufferedOutputFile& operator=(const BufferedOutputFile&) = delete;

  // Room for up to size bytes (size <= kBufferSize) at the address returned,
  // writing out what is held when the buffer has less; valid until the next
  // call.
  char* Reserve(std::size_t size) {
    assert(size <= kBufferSize);
    if (static_cast<std::size_t>(end_ - next_) < size) WriteOut();
    return next_;
  }
  // Keeps the first size bytes of the room just reserved.
  void Commit(std::size_t size) { next_ += size; }

  void Append(std::string_view text);

  // Writes out what is held, then closes the file.
  void Close();

  const std::string& Path() const { return file_.Path(); }

 private:
  void WriteOut();

  OutputFile file_;
  std::unique_ptr<char[]> buffer_;
  char* next_;
  char* end_;
};

}  // namespace orolith
