#include "platform/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/Errors.h"
#include "platform/Interruption.h"
#include "platform/OutputNames.h"
#include "platform/SystemCalls.h"

namespace orolith {

namespace {

// Created and listed as one step, for a stop to remove.
sys::Result<sys::File> CreatePartial(const std::string& partial, mode_t mode) {
  PartialFiles pending;
  sys::Result<sys::File> opened = sys::OpenFile(partial, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (opened.Ok()) pending.Add(partial);
  return opened;
}

// Put in place and unlisted as one step: a stop finds the file either here
// or still partial.
//
// Renaming over an existing file makes ext4 start writing the new one back
// at once (its guard for programs that do not sync) and drops the old one
// inside the rename: tens to hundreds of milliseconds for a large grid, on
// the user's clock. Swapping the two names is as atomic and does neither;
// the old file, under the partial name now, is then removed. Where there is
// nothing to swap with, or the file system or kernel cannot swap, the plain
// rename; any other failure of the swap is the failure to put in place.
sys::Status PutInPlace(const std::string& partial, const std::string& target) {
  PartialFiles pending;
  const sys::Status swapped = sys::Exchange(partial, target);
  if (swapped.Ok()) {
    // Left behind only if it cannot go: a hidden copy of the old contents.
    (void)sys::Unlink(partial);
    pending.Remove(partial);
    return swapped;
  }
  if (swapped.error != ENOENT && swapped.error != EINVAL && swapped.error != ENOSYS &&
      swapped.error != EOPNOTSUPP)
    return swapped;
  const sys::Status moved = sys::Rename(partial, target);
  if (moved.Ok()) pending.Remove(partial);
  return moved;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), target_(path) {
  const sys::Result<struct stat> existing = sys::Stat(path);
  if (IsSpecialName(path) || (existing.Ok() && !S_ISREG(existing.value.st_mode))) {
    OpenDirect();
    return;
  }
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed) {
    OpenDirect();
    return;
  }
  target_ = *followed;
  // A file the user may not write is not replaced either.
  if (existing.Ok()) {
    const sys::Status writable = sys::Access(target_, W_OK);
    if (!writable.Ok()) Fail("Can not create", writable.error);
  }
  // Until it has the target's permissions, the new file is the user's alone.
  if (!OpenPartial(existing.Ok() ? 0600 : 0666)) {
    OpenDirect();
    return;
  }
  if (existing.Ok()) KeepOwnerAndPermissions(existing.value);
}

bool OutputFile::OpenPartial(mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    std::string partial = PartialName(target_);
    sys::Result<sys::File> opened = CreatePartial(partial, mode);
    if (opened.Ok()) {
      file_ = std::move(opened.value);
      partial_ = std::move(partial);
      return true;
    }
    if (opened.error == EEXIST && attempt < 100) continue;
    if (opened.error == EACCES || opened.error == EPERM) return false;
    Fail("Can not create", opened.error);
  }
}

void OutputFile::KeepOwnerAndPermissions(const struct stat& st) {
  // Giving a file away is for the privileged: where the system refuses, the
  // new file is the user's, as a copy would be.
  if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
    (void)sys::Fchown(file_.Descriptor(), st.st_uid, st.st_gid);
  const sys::Status kept = sys::Fchmod(file_.Descriptor(), st.st_mode & 07777);
  // Never wider permissions than the file replaced had.
  if (!kept.Ok()) Fail("Can not create", kept.error);
}

OutputFile::~OutputFile() {
  (void)file_.Close();  // before the partial file goes
  Discard();
}

void OutputFile::OpenDirect() {
  sys::Result<sys::File> opened = sys::OpenFile(path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (!opened.Ok()) Fail("Can not create", opened.error);
  file_ = std::move(opened.value);
}

void OutputFile::Fail(const char* what, int errnum) {
  (void)file_.Close();
  Discard();
  throw FileError(SystemErrorText(what, path_, errnum));
}

void OutputFile::Discard() {
  if (partial_.empty()) return;
  PartialFiles pending;
  (void)sys::Unlink(partial_);
  pending.Remove(partial_);
  partial_.clear();
}

void OutputFile::Write(const void* data, std::size_t size) {
  if (failure_.empty()) Check(sys::Write(file_.Descriptor(), data, size));
  else throw FileError(failure_);
}

void OutputFile::WriteAt(const void* data, std::size_t size, off_t at) {
  if (failure_.empty()) Check(sys::WriteAt(file_.Descriptor(), data, size, at));
  else throw FileError(failure_);
}

void OutputFile::Check(const sys::Status& written) {
  if (written.Ok()) return;
  failure_ = SystemErrorText("Can not write", path_, written.error);
  throw FileError(failure_);
}

void OutputFile::Close() {
  if (!file_.IsOpen()) return;
  if (!failure_.empty()) {
    (void)file_.Close();
    Discard();
    throw FileError(failure_);
  }
  const sys::Status closed = file_.Close();
  if (!closed.Ok()) Fail("Can not write", closed.error);
  if (partial_.empty()) return;
  const sys::Status moved = PutInPlace(partial_, target_);
  if (!moved.Ok()) Fail("Can not create", moved.error);
  partial_.clear();
}

}  // namespace orolith
