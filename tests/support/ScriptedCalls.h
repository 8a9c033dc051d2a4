// Scripted failures of the system's file calls, for as long as the script
// lives: it installs itself as the system-call layer's table and puts the
// previous one back when it goes. Calls it is not told to fail go to the
// system. Safe to use from a worker thread.
//
//   test::ScriptedCalls calls;
//   calls.Fail(test::Call::Write, 2, ENOSPC);  // the second write from now
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "platform/SystemCalls.h"

namespace orolith::test {

enum class Call {
  Open, Close, Read, Write, Pread, Pwrite, Fstat, Stat, Fsync, Fchmod, Rename, Unlink,
  Flock, Mmap, Munmap, Msync, Fadvise,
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

  int Open(const char* path, int flags, mode_t mode) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* data, std::size_t size) override;
  ssize_t Write(int fd, const void* data, std::size_t size) override;
  ssize_t Pread(int fd, void* data, std::size_t size, off_t at) override;
  ssize_t Pwrite(int fd, const void* data, std::size_t size, off_t at) override;
  int Fstat(int fd, struct stat* st) override;
  int Stat(const char* path, struct stat* st) override;
  int Fsync(int fd) override;
  int Fchmod(int fd, mode_t mode) override;
  int Rename(const char* from, const char* to) override;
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
  Turn Next(Call call, std::size_t size = 0);

  struct Failure {
    Call call;
    int nth;
    int errnum;
  };

  mutable std::mutex mutex_;
  sys::Calls* previous_;
  std::array<int, static_cast<std::size_t>(Call::Count_)> made_{};
  std::vector<Failure> failures_;
  std::optional<std::mt19937> interrupts_;
};

}  // namespace orolith::test
