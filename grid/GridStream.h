// The read/write file stream of the grid's stream mode. Writes go through:
// every write is in the file when it returns, and a failure raises at the
// call that wrote. Reads come from a few aligned blocks of the file kept in
// memory, which writes keep in step, so node-by-node reading costs no system
// call. There are several because a filter's window reads rows that lie in
// different blocks for every node: with one block each node would load them
// in turn. Closing has nothing left to write.
#pragma once

#include <array>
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
  // Enough for a 7 x 7 window whose rows each lie in a block of their own,
  // with the header's block beside them.
  static constexpr std::size_t BlockCount = 8;

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    // When loaded, bytes[0, validLength) hold the file's bytes from start on
    // (fewer than BlockSize where the file ends).
    bool loaded = false;
    std::int64_t start = 0;
    std::size_t validLength = 0;
    std::uint64_t lastUse = 0;
  };

  // The block holding the file's bytes from blockStart on, read now unless it
  // is kept; the one used longest ago makes room.
  Block& BlockAt(std::int64_t blockStart);
  // Brings a block up to date with a write that went to the file.
  static void KeepInStep(Block& block, std::int64_t position, const unsigned char* data, std::size_t size);
  void ForgetBlocks();

  std::string path_;
  sys::File file_;
  std::array<Block, BlockCount> blocks_;
  std::uint64_t uses_ = 0;
};

}  // namespace orolith
