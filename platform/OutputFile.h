// A file written from scratch: created or emptied when opened, written in
// whole runs, closed with its result checked. Every failure raises FileError
// naming the file with the system's reason.
#pragma once

#include <cstddef>
#include <string>

namespace orolith {

class OutputFile {
 public:
  // Creates path, or empties it when it exists ("Can not create <path>: ...").
  explicit OutputFile(const std::string& path);
  // Closes a file still open without a word: reached on the error ways,
  // where the error already on its way is the one to report.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of data ("Can not write <path>: ...").
  void Write(const void* data, std::size_t size);
  // Closes the file; a failure to close is a write failure.
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace orolith
