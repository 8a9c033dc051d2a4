// A command-line run stopped by Ctrl+C (SIGINT) or SIGTERM removes the
// partial files of its unfinished outputs and exits with 130 or 143. An
// output already in its target's place stays; none is put in place after the
// stop, so an earlier file whose replacement was not finished stays as it
// was. A file size limit (ulimit -f) stops no run: a write past it fails as
// a write to a full disk does, and the writer cleans up after it.
#pragma once

#include <mutex>
#include <string>

namespace orolith {

// The list of partial files being written now (or directories of them,
// removed with all they hold). Each one is created and
// listed, put in place and unlisted, or removed and unlisted while a
// PartialFiles is held, so that a stop finds it either listed, and removes
// it, or already in place.
class PartialFiles {
 public:
  PartialFiles();
  PartialFiles(const PartialFiles&) = delete;
  PartialFiles& operator=(const PartialFiles&) = delete;

  void Add(const std::string& path);
  void Remove(const std::string& path);

 private:
  friend void EndOnInterrupt();

// From now on a write past the file size limit (RLIMIT_FSIZE) fails with
// EFBIG, "File too large", instead of SIGXFSZ ending the process and leaving
// its partial files behind. For every program that writes outputs, before
// it writes any.
void FailWritesPastTheFileSizeLimit();
  void RemoveFiles();

  std::unique_lock<std::mutex> lock_;
};

// From now on SIGINT and SIGTERM end the process as above, handled by a
// thread of its own that waits for them, where removing files is safe. To be
// called before any other thread starts: a thread started later inherits the
// blocked signals, one started earlier would be ended by them at once.
void EndOnInterrupt();

// From now on a write past the file size limit (RLIMIT_FSIZE) fails with
// EFBIG, "File too large", instead of SIGXFSZ ending the process and leaving
// its partial files behind. For every program that writes outputs, before
// it writes any.
void FailWritesPastTheFileSizeLimit();

}  // namespace orolith
