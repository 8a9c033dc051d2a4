// The program's one way to the system's file calls. Reads and writes carry
// on when a call is interrupted (EINTR) or moves fewer bytes than asked, so
// callers see a whole buffer, or as much as the file holds, or the errno of
// the failure. Every call goes through one replaceable table of the
// underlying calls, which is how tests make a chosen call fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>

namespace orolith::sys {

// The outcome of a call: error is 0, or the errno of the failure.
struct [[nodiscard]] Status {
  int error = 0;
  bool Ok() const { return error == 0; }
};

// The outcome of a call that also gives a value: a descriptor, a byte
// count, a file's status, an address.
template <typename T>
struct [[nodiscard]] Result : Status {
  T value{};
};

// Opens path (flags and mode as for open(2)); value is the descriptor.
// The program opens through OpenFile, which gives it an owner.
Result<int> Open(const std::string& path, int flags, mode_t mode = 0);
// Closes fd once, never again: the descriptor is gone whatever close says,
// and an interruption is not a failure.
Status Close(int fd);

// The one owner of an open descriptor: closed by Close, whose failure the
// caller may report, or silently when the File goes; only ever once.
class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.Release()) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      (void)Close();
      fd_ = other.Release();
    }
    return *this;
  }
  ~File() { (void)Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Closes the descriptor as sys::Close does; the File holds none afterwards
  // whatever the outcome. Ok when none was open.
  Status Close();
  // Hands the descriptor over without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Open, the descriptor owned.
Result<File> OpenFile(const std::string& path, int flags, mode_t mode = 0);

// Fills data from the file's position: value is size, or fewer where the
// file ends first. On a failure value counts the bytes read before it.
Result<std::size_t> Read(int fd, void* data, std::size_t size);
// The same from offset at, leaving the file's position alone.
Result<std::size_t> ReadAt(int fd, void* data, std::size_t size, off_t at);
// Writes all of data at the file's position. A write that makes no progress
// is the device being full (ENOSPC).
Status Write(int fd, const void* data, std::size_t size);
// The same at offset at, leaving the file's position alone.
Status WriteAt(int fd, const void* data, std::size_t size, off_t at);

Result<struct stat> Fstat(int fd);
Result<struct stat> Stat(const std::string& path);
// The status of path itself, a symbolic link not followed.
Result<struct stat> Lstat(const std::string& path);
// The text of the symbolic link path.
Result<std::string> ReadLink(const std::string& path);
// Whether this process may use path as mode asks (access(2) with the
// effective user and group, as opening it would be judged).
Status Access(const std::string& path, int mode);
Status Fsync(int fd);
Status Fchmod(int fd, mode_t mode);
Status Fchown(int fd, uid_t owner, gid_t group);
Status Rename(const std::string& from, const std::string& to);
// Swaps two names at once (renameat2 with RENAME_EXCHANGE): each then names
// the file the other named. Both must exist (ENOENT); EINVAL or ENOSYS where
// the file system or the kernel cannot swap.
Status Exchange(const std::string& a, const std::string& b);
Status Unlink(const std::string& path);
// Gives the file from a second name, to (link(2)).
Status Link(const std::string& from, const std::string& to);
Status MakeDirectory(const std::string& path, mode_t mode);
// Removes an empty directory.
Status RemoveDirectory(const std::string& path);
// flock(2); waiting for a lock carries on when interrupted.
Status Lock(int fd, int operation);

// A view of a file (mmap(2) with the file's descriptor).
Result<void*> Map(int fd, std::size_t length, int protection, int flags, off_t offset);
Status Unmap(void* address, std::size_t length);
// Writes a shared view's changes to its file (msync(2)).
Status SyncMap(void* address, std::size_t length, int flags);
// A hint about how the file will be read (posix_fadvise(2)).
Status Advise(int fd, int advice);

// The underlying calls, one virtual function each with the system's
// signature and its convention (-1 and errno; posix_fadvise returns its
// error). This base makes the system's own calls; a test derives from it,
// overrides what it means to fail and installs it.
class Calls {
 public:
  virtual ~Calls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Close(int fd);
  virtual ssize_t Read(int fd, void* data, std::size_t size);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual ssize_t Pread(int fd, void* data, std::size_t size, off_t at);
  virtual ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t at);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Stat(const char* path, struct stat* st);
  virtual int Lstat(const char* path, struct stat* st);
  virtual ssize_t Readlink(const char* path, char* text, std::size_t size);
  virtual int Access(const char* path, int mode);
  virtual int Fsync(int fd);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Rename(const char* from, const char* to);
  // renameat2(2) from and to the current directory.
  virtual int Renameat2(const char* from, const char* to, unsigned flags);
  virtual int Unlink(const char* path);
  virtual int Link(const char* from, const char* to);
  virtual int Mkdir(const char* path, mode_t mode);
  virtual int Rmdir(const char* path);
  virtual int Flock(int fd, int operation);
  virtual void* Mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);
  virtual int Munmap(void* address, std::size_t length);
  virtual int Msync(void* address, std::size_t length, int flags);
  virtual int Fadvise(int fd, off_t offset, off_t length, int advice);
};

// Makes calls the table of every thread (nullptr: the system's own again)
// and returns the table it replaces (nullptr for the system's own). The
// caller keeps the table alive, and its functions safe to call from any
// thread, until no call through it can still be running.
Calls* InstallCalls(Calls* calls);

}  // namespace orolith::sys
