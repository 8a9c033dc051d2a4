/*
 * Each wrapper calls through the table Current() gives and turns the -1-and-errno convention into
 * a Status or Result whose error is the errno. Open and Lock repeat on EINTR; Read, ReadAt, Write
 * and WriteAt loop through Transfer until the whole buffer has moved, and the writes then count a
 * shortfall as ENOSPC. InstallCalls swaps the table for every thread at once, and the Calls base
 * forwards each function to the system call of the same name.
 */
#include "platform/SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace orolith::sys {

namespace {

// constinit makes both ready before any dynamic initializer runs, so a call made while another
// file's statics are built still finds a table. installed is never null, as InstallCalls turns
// nullptr back into systemCalls.
constinit Calls systemCalls;
constinit std::atomic<Calls*> installed{&systemCalls};

// Acquire pairs with the exchange in InstallCalls, so a table installed by another thread is seen
// fully built.
Calls& Current() { return *installed.load(std::memory_order_acquire); }

// errno is read only on failure, where the call has set it; a 0 return gives error 0.
Status StatusOf(int rc) { return {rc == 0 ? 0 : errno}; }

// Repeats call(offset into the buffer) until it has moved size bytes, the
// file ends (reads) or it fails; interruptions and short counts repeat.
template <typename Call>
Result<std::size_t> Transfer(std::size_t size, Call call) {
  // value is the running count of bytes moved, and also the offset passed to call for the next
  // piece.
  Result<std::size_t> result;
  while (result.value < size) {
    const ssize_t n = call(result.value);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    // A zero count ends the loop: the end of the file for reads, and for writes a shortfall
    // WhollyWritten reports. Example: 10 bytes asked, 4 then 6 moved gives value 10; 4 then 0
    // gives value 4 with error 0.
    if (n == 0) break;
    result.value += static_cast<std::size_t>(n);
  }
  return result;
}

// Returning written slices it to its Status, keeping the errno. A transfer that stopped short with
// no error (7 of 10 bytes, then a zero count) becomes ENOSPC.
Status WhollyWritten(const Result<std::size_t>& written, std::size_t size) {
  if (!written.Ok()) return written;
  return {written.value == size ? 0 : ENOSPC};
}

}  // namespace

Calls* InstallCalls(Calls* calls) {
  // The previous table comes back as nullptr when it was the system's own, so passing the result
  // back to InstallCalls restores exactly what was there.
  Calls* previous = installed.exchange(calls ? calls : &systemCalls, std::memory_order_acq_rel);
  return previous == &systemCalls ? nullptr : previous;
}

Result<int> Open(const std::string& path, int flags, mode_t mode) {
  Result<int> result;
  do {
    result.value = Current().Open(path.c_str(), flags, mode);
  } while (result.value < 0 && errno == EINTR);
  if (result.value < 0) result.error = errno;
  return result;
}

Status Close(int fd) {
  // Linux releases the descriptor even when close fails: a second close
  // could take one another thread has just opened.
  if (Current().Close(fd) == 0 || errno == EINTR) return {};
  return {errno};
}

Status File::Close() {
  if (fd_ < 0) return {};
  // Release empties fd_ before the close, so the File holds no descriptor even when close fails,
  // and a later Close or the destructor never closes it twice.
  return sys::Close(Release());
}

Result<File> OpenFile(const std::string& path, int flags, mode_t mode) {
  const Result<int> opened = Open(path, flags, mode);
  Result<File> result;
  // On failure value stays a File holding no descriptor; the error is copied either way.
  result.error = opened.error;
  if (opened.Ok()) result.value = File(opened.value);
  return result;
}

Result<std::size_t> Read(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  return Transfer(size, [&](std::size_t done) { return Current().Read(fd, bytes + done, size - done); });
}

Result<std::size_t> ReadAt(int fd, void* data, std::size_t size, off_t at) {
  auto* bytes = static_cast<unsigned char*>(data);
  return Transfer(size, [&](std::size_t done) {
    return Current().Pread(fd, bytes + done, size - done, at + static_cast<off_t>(done));
  });
}

Status Write(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return WhollyWritten(
      Transfer(size, [&](std::size_t done) { return Current().Write(fd, bytes + done, size - done); }), size);
}

Status WriteAt(int fd, const void* data, std::size_t size, off_t at) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return WhollyWritten(Transfer(size,
                                [&](std::size_t done) {
                                  return Current().Pwrite(fd, bytes + done, size - done,
                                                          at + static_cast<off_t>(done));
                                }),
                       size);
}

Result<struct stat> Fstat(int fd) {
  Result<struct stat> result;
  if (Current().Fstat(fd, &result.value) != 0) result.error = errno;
  return result;
}

Result<struct stat> Stat(const std::string& path) {
  Result<struct stat> result;
  if (Current().Stat(path.c_str(), &result.value) != 0) result.error = errno;
  return result;
}

Result<struct stat> Lstat(const std::string& path) {
  Result<struct stat> result;
  if (Current().Lstat(path.c_str(), &result.value) != 0) result.error = errno;
  return result;
}

Result<std::string> ReadLink(const std::string& path) {
  Result<std::string> result;
  // A text that fills the buffer may have been cut: try again with more room.
  for (std::size_t size = 256;; size *= 2) {
    result.value.resize(size);
    const ssize_t n = Current().Readlink(path.c_str(), result.value.data(), size);
    if (n < 0) {
      result.error = errno;
      // An error leaves value empty rather than the resized buffer.
      result.value.clear();
      return result;
    }
    // readlink fills at most size bytes and adds no terminator, so a count equal to size may be
    // cut. Example: a 300-byte link text returns 256 at first, then 300 with 512 bytes of room,
    // and the string is cut to 300.
    if (static_cast<std::size_t>(n) < size) {
      result.value.resize(static_cast<std::size_t>(n));
      return result;
    }
  }
}

Status Access(const std::string& path, int mode) { return StatusOf(Current().Access(path.c_str(), mode)); }
Status Fsync(int fd) { return StatusOf(Current().Fsync(fd)); }
Status Fchmod(int fd, mode_t mode) { return StatusOf(Current().Fchmod(fd, mode)); }
Status Fchown(int fd, uid_t owner, gid_t group) { return StatusOf(Current().Fchown(fd, owner, group)); }
Status Rename(const std::string& from, const std::string& to) {
  return StatusOf(Current().Rename(from.c_str(), to.c_str()));
}
Status Exchange(const std::string& a, const std::string& b) {
  return StatusOf(Current().Renameat2(a.c_str(), b.c_str(), RENAME_EXCHANGE));
}
Status Unlink(const std::string& path) { return StatusOf(Current().Unlink(path.c_str())); }
Status Link(const std::string& from, const std::string& to) {
  return StatusOf(Current().Link(from.c_str(), to.c_str()));
}
Status MakeDirectory(const std::string& path, mode_t mode) { return StatusOf(Current().Mkdir(path.c_str(), mode)); }
Status RemoveDirectory(const std::string& path) { return StatusOf(Current().Rmdir(path.c_str())); }

Status Lock(int fd, int operation) {
  int rc;
  do {
    rc = Current().Flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return StatusOf(rc);
}

Result<void*> Map(int fd, std::size_t length, int protection, int flags, off_t offset) {
  Result<void*> result;
  result.value = Current().Mmap(nullptr, length, protection, flags, fd, offset);
  // mmap reports failure as MAP_FAILED, not nullptr; value becomes nullptr so a failed Result
  // never holds that marker.
  if (result.value == MAP_FAILED) {
    result.error = errno;
    result.value = nullptr;
  }
  return result;
}

Status Unmap(void* address, std::size_t length) { return StatusOf(Current().Munmap(address, length)); }
Status SyncMap(void* address, std::size_t length, int flags) {
  return StatusOf(Current().Msync(address, length, flags));
}
// posix_fadvise returns its error number instead of setting errno, so the return is the error
// itself; offset 0 and length 0 cover the whole file.
Status Advise(int fd, int advice) { return {Current().Fadvise(fd, 0, 0, advice)}; }

// Each function passes its arguments to the system call unchanged, keeping the -1-and-errno
// convention the wrappers above expect.
int Calls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int Calls::Close(int fd) { return ::close(fd); }
ssize_t Calls::Read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t Calls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
ssize_t Calls::Pread(int fd, void* data, std::size_t size, off_t at) { return ::pread(fd, data, size, at); }
ssize_t Calls::Pwrite(int fd, const void* data, std::size_t size, off_t at) {
  return ::pwrite(fd, data, size, at);
}
int Calls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int Calls::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int Calls::Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
ssize_t Calls::Readlink(const char* path, char* text, std::size_t size) { return ::readlink(path, text, size); }
// AT_EACCESS judges by the effective user and group, as open does, rather than the real ones plain
// access uses.
int Calls::Access(const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); }
int Calls::Fsync(int fd) { return ::fsync(fd); }
int Calls::Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Calls::Fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int Calls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int Calls::Renameat2(const char* from, const char* to, unsigned flags) {
  // Both names are taken relative to the current directory, as rename takes them.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
int Calls::Unlink(const char* path) { return ::unlink(path); }
int Calls::Link(const char* from, const char* to) { return ::link(from, to); }
int Calls::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int Calls::Rmdir(const char* path) { return ::rmdir(path); }
int Calls::Flock(int fd, int operation) { return ::flock(fd, operation); }
void* Calls::Mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
  return ::mmap(address, length, protection, flags, fd, offset);
}
int Calls::Munmap(void* address, std::size_t length) { return ::munmap(address, length); }
int Calls::Msync(void* address, std::size_t length, int flags) { return ::msync(address, length, flags); }
int Calls::Fadvise(int fd, off_t offset, off_t length, int advice) {
  return ::posix_fadvise(fd, offset, length, advice);
}

}  // namespace orolith::sys
