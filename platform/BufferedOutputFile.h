// An output file written through one large buffer, for output made of many
// small pieces. A piece is appended, or made in place: Reserve gives room in
// the buffer, Commit keeps what was used of it. Every failure raises
// FileError naming the file, as OutputFile's do.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "OutputFile.h"

namespace orolith {

class BufferedOutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  // Creates path, or empties it, as OutputFile does.
  explicit BufferedOutputFile(const std::string& path);
  // Reached on the error ways: what is held goes out, a failure there is
  // swallowed (the error already on its way is the one to report), and the
  // file is let go of as OutputFile lets go of it.
  ~BufferedOutputFile();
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
