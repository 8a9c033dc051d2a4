// The read/write file stream of the grid's stream mode. Writes go through:
// every write is in the file when it returns, and a failure raises at the
// call that wrote. Reads come from one aligned block of the file kept in
// memory, which writes keep in step, so node-by-node reading costs no system
// call. Closing has nothing left to write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SystemCalls.h"

namespace orolith {

class GridFileStream {
 public:
  // Opens an existing file for reading and writing; a file that cannot be
  // opened raises a FileError naming it.
  explicit GridFileStream(const std::string& path);

  // Reads up to size bytes at position; fewer at the end of the file.
  // A failing read raises a FileError.
  std::size_t ReadAt(std::int64_t position, void* data, std::size_t size);
  // Writes size bytes at position (past the end the file grows); a failure
  // raises a FileError naming the file.
  void WriteAt(std::int64_t position, const void* data, std::size_t size);
  // Closes the file; false when the system reported a failure there (the
  // file is closed all the same).
  bool Close();

  const std::string& Path() const { return path_; }

  static constexpr std::size_t BlockSize = 64 * 1024;

 private:
  void LoadBlock(std::int64_t blockStart);
  // Brings the block up to date with a write that went to the file.
  void KeepInStep(std::int64_t position, const unsigned char* data, std::size_t size);

  std::string path_;
  sys::File file_;
  std::unique_ptr<unsigned char[]> block_;
  // When loaded, block_[0, validLength_) holds the file's bytes from
  // blockStart_ on (fewer than BlockSize where the file ends).
  bool loaded_ = false;
  std::int64_t blockStart_ = 0;
  std::size_t validLength_ = 0;
};

}  // namespace orolith
