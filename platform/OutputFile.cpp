#include "OutputFile.h"

#include <fcntl.h>

#include "Errors.h"
#include "SystemCalls.h"

namespace orolith {

OutputFile::OutputFile(const std::string& path) : path_(path) {
  const sys::Result<int> opened = sys::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (!opened.Ok()) throw FileError(SystemErrorText("Can not create", path, opened.error));
  fd_ = opened.value;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) (void)sys::Close(fd_);
}

void OutputFile::Write(const void* data, std::size_t size) {
  const sys::Status written = sys::Write(fd_, data, size);
  if (!written.Ok()) throw FileError(SystemErrorText("Can not write", path_, written.error));
}

void OutputFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd < 0) return;
  const sys::Status closed = sys::Close(fd);
  if (!closed.Ok()) throw FileError(SystemErrorText("Can not write", path_, closed.error));
}

}  // namespace orolith
