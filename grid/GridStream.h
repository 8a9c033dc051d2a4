// The read/write file stream of the grid's stream mode. Node-by-node work is
// thousands of tiny accesses, so the stream keeps one aligned block of the
// file in memory: reads and writes inside it cost no system call, and a run
// of writes goes out as one write when the stream moves elsewhere, is
// flushed or is closed. A short write found then raises the stream's write
// error, naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orolith {

class GridFileStream {
 public:
  // Opens an existing file for reading and writing; a file that cannot be
  // opened raises a FileError naming it.
  explicit GridFileStream(const std::string& path);
  // Writes out what is pending; an error there is swallowed (call Close() to
  // see it).
  ~GridFileStream();
  GridFileStream(const GridFileStream&) = delete;
  GridFileStream& operator=(const GridFileStream&) = delete;

  // Reads up to size bytes at position; fewer at the end of the file.
  // A failing read raises a FileError.
  std::size_t ReadAt(std::int64_t position, void* data, std::size_t size);
  // Writes size bytes at position (past the end the file grows); the bytes
  // may stay in memory until the next Flush().
  void WriteAt(std::int64_t position, const void* data, std::size_t size);
  // Writes pending bytes out; a short write raises a FileError.
  void Flush();
  // Flushes and closes the file; the file is closed even when the flush
  // fails, and the flush's error is raised afterwards.
  void Close();

  const std::string& Path() const { return path_; }

  static constexpr std::size_t BlockSize = 64 * 1024;

 private:
  // Moves the block to the one holding position (writing out what is pending).
  void SelectBlock(std::int64_t blockStart);
  void LoadBlock();
  [[noreturn]] void RaiseWriteError(int errnum);

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<unsigned char[]> block_;
  std::int64_t blockStart_ = -1;  // file position of block_[0]; -1: no block
  // Loaded: block_[0, validLength_) holds the file's bytes (fewer than
  // BlockSize where the file ends). Not loaded: only the dirty run is known.
  bool loaded_ = false;
  std::size_t validLength_ = 0;
  // The bytes written but not yet in the file: block_[dirtyBegin_, dirtyEnd_).
  std::size_t dirtyBegin_ = 0;
  std::size_t dirtyEnd_ = 0;
};

}  // namespace orolith
