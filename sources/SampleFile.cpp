#include "sources/SampleFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/Errors.h"

namespace orolith {

OpenedSampleFile OpenSampleFile(const std::string& path) {
  OpenedSampleFile opened;
  auto fail = [&](std::string failure) {
    opened.File = sys::File();  // closed, and the lock with it
    opened.Failure = std::move(failure);
    return std::move(opened);
  };
  auto systemFailure = [&](int errnum) { return fail(SystemErrorText("Can not open", path, errnum)); };
  // O_RDONLY without O_CREAT: a missing tile stays missing.
  sys::Result<sys::File> file = sys::OpenFile(path, O_RDONLY | O_CLOEXEC);
  if (!file.Ok()) return systemFailure(file.error);
  opened.File = std::move(file.value);
  const int fd = opened.File.Descriptor();
  // A writer that cooperates takes LOCK_EX; while one is at work the tile
  // is not in a state to be read.
  if (const sys::Status locked = sys::Lock(fd, LOCK_SH | LOCK_NB); !locked.Ok()) return systemFailure(locked.error);
  const sys::Result<struct stat> st = sys::Fstat(fd);
  if (!st.Ok()) return systemFailure(st.error);
  if (!S_ISREG(st.value.st_mode)) return fail("Can not open " + path + ": not a regular file");
  if (st.value.st_size == 0) return fail("Can not open " + path + ": the file is empty");
  opened.Size = st.value.st_size;
  return opened;
}

}  // namespace orolith
