// Scripted failures of the system's file calls, for as long as the script
// lives: it installs itself as the system-call layer's table and puts the
// previous one back when it goes. Calls it is not told to fail go to the
// system. Safe to use from a worker thread.
//
//   test::ScriptedCalls calls;
//   calls.Fail(test::Call::Write, 2, ENOSPC);  // the second write from now
//   calls.FailOn("out.txt", test::Call::Close, 1, EIO);  // closing that file
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/SystemCalls.h"

namespace orolith::test {

enum class Call {
  Open, Close, Read, Write, Pread, Pwrite, Fstat, Stat, Lstat, Readlink, Access, Fsync, Fchmod, Fchown, Rename,
  Unlink, Flock, Mmap, Munmap, Msync, Fadvise,
  Count_  // the number of kinds
};

class ScriptedCalls : public sys::Calls {
 public:
  ScriptedCalls();
  ~ScriptedCalls() override;
  ScriptedCalls(const ScriptedCalls&) = delete;
  ScriptedCalls& operator=(const ScriptedCalls&) = delete;

  // The nth call of the kind from now on (1: the next) fails with errnum.
  // A close that fails still closes, as the system's does.
  ScriptedCalls& Fail(Call call, int nth, int errnum);
  // Opens, reads and writes are interrupted (EINTR) or, for reads and
  // writes, moved short at random; the same seed, the same pattern.
  ScriptedCalls& Interrupt(unsigned seed);
  // The calls of the kind made so far (interrupted ones included).
  int Made(Call call) const;
  // The same for the calls on files whose path holds part: for calls on a
  // descriptor the path it was opened with, for a rename either name. The
  // nth such call from now on fails with errnum.
  ScriptedCalls& FailOn(const std::string& part, Call call, int nth, int errnum);
  int MadeOn(const std::string& part, Call call) const;

  int Open(const char* path, int flags, mode_t mode) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* data, std::size_t size) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  ssize_t Pread(int fd, void* data, std::size_t size, off_t at) override;
  ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t at) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstat(const char* path, struct stat* st) override;
  ssize_t Readlink(const char* path, char* text, std::size_t size) override;
  int Access(const char* path, int mode) override;
  int Fsync(int fd) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Rename(const char* from, const char* to) override;
  // A swap of two names counts as a rename: one fault script serves both
  // ways of putting a file in place.
  int Renameat2(const char* from, const char* to, unsigned flags) override;
  int Unlink(const char* path) override;
  int Flock(int fd, int operation) override;
  void* Mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) override;
  int Munmap(void* address, std::size_t length) override;
  int Msync(void* address, std::size_t length, int flags) override;
  int Fadvise(int fd, off_t offset, off_t length, int advice) override;

 private:
  // What the call about to be made does: fail with error, or go to the
  // system with size bytes (fewer than asked when moved short).
  struct Turn {
    int error = 0;
    std::size_t size = 0;
  };
  // paths: the files the call is about (none, one, or a rename's two).
  Turn Next(Call call, std::size_t size = 0, std::vector<std::string> paths = {});
  Turn NextOn(Call call, int fd, std::size_t size = 0);
  int MadeOnLocked(const std::string& part, Call call) const;

  struct Failure {
    Call call;
    int nth;
    int errnum;
    std::string part;  // empty: any call of the kind
  };

  mutable std::mutex mutex_;
  sys::Calls* previous_;
  std::array<int, static_cast<std::size_t>(Call::Count_)> made_{};
  std::vector<Failure> failures_;
  std::map<int, std::string> openPaths_;  // descriptor -> the path it was opened with
  // the calls made, by kind and the paths they were about
  std::map<std::pair<Call, std::vector<std::string>>, int> madeOn_;
  std::optional<std::mt19937> interrupts_;
};

}  // namespace orolith::test
