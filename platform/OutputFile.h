// A file written from scratch that replaces its target only when complete.
// The bytes go into a new file beside the target, named after it
// (".NAME.partial-XXXXXX"), which takes the target's name when Close
// succeeds; on every other way out it is removed, and an earlier file of
// that name stays exactly as it was. A killed process may leave the partial
// file behind, never a half-written target; a tool stopped by SIGINT or
// SIGTERM removes it (Interruption.h).
//
// Where that cannot be done, the target is written directly, as opened:
// - a target that is not a regular file (a device, a pipe, a socket), and
//   any name under /dev or /proc, which stand for devices and open
//   descriptors (/dev/stdout);
// - a directory where no new file may be created, holding a target the user
//   may write: the target is emptied and written in place.
// A symbolic link is followed: the file it leads to is replaced and the link
// stays. A target the user may not write is refused, as opening it would be.
// A new file gets the permissions open(2) gives it (0666 less the umask); an
// existing target's permissions are kept, and so are its owner and group
// where the system lets them be given.
//
// Every failure raises FileError naming the target (never the partial file)
// with the system's reason.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/SystemCalls.h"

namespace orolith {

class OutputFile {
 public:
  // Opens the way to path ("Can not create <path>: ...").
  explicit OutputFile(const std::string& path);
  // Without a successful Close the partial file is removed; a file written
  // directly is closed as it stands. Never raises: on the error ways the
  // error already on its way is the one to report.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of data after what was written ("Can not write <path>: ...").
  void Write(const void* data, std::size_t size);
  // Writes all of data at offset at, the position of Write staying where it
  // is: a header completed once the rest is known.
  void WriteAt(const void* data, std::size_t size, off_t at);
  // Closes the file and puts it in the target's place. A failed close is a
  // write failure; a failed move "Can not create <path>: ...". After a
  // failed write nothing is put in place and the write's error is raised
  // again.
  void Close();

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return path_; }
  // True when the bytes go to the target itself rather than a new file.
  bool Direct() const { return partial_.empty(); }

 private:
  // A new file beside the target; false where its directory takes none.
  bool OpenPartial(mode_t mode);
  void KeepOwnerAndPermissions(const struct stat& existing);
  void OpenDirect();
  [[noreturn]] void Fail(const char* what, int errnum);
  void Discard();
  // Raises a failed write, and remembers it.
  void Check(const sys::Status& written);

  std::string path_;     // as given: the name every message carries
  std::string target_;   // the file replaced, symbolic links followed
  std::string partial_;  // the new file; empty when writing directly
  sys::File file_;
  std::string failure_;  // the message of a failed write
};

}  // namespace orolith
