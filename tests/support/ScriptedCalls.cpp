/*
 * Implements a sys::Calls table that counts each wrapped file and memory call by kind and by the
 * paths it concerns, and decides whether the call fails, is interrupted, moves fewer bytes, or
 * goes on to the system's own call. Every wrapper first asks Next, or NextOn, which looks up the
 * path a descriptor was opened with, for a Turn. Fail and FailOn store absolute counts by adding
 * the count so far to nth. The counters, failure list, descriptor paths and random generator are
 * shared across threads under one mutex.
 */
#include "tests/support/ScriptedCalls.h"

#include <sys/mman.h>

#include <cerrno>

namespace orolith::test {

namespace {

// Reports a failure the system-call way: errno set, -1 returned.
int Failed(int errnum) {
  errno = errnum;
  return -1;
}

}  // namespace

// Installs itself on construction and keeps the table that was in place until then.
ScriptedCalls::ScriptedCalls() : previous_(sys::InstallCalls(this)) {}

// Restoring previous_ means nested scripts must end in reverse order of creation.
ScriptedCalls::~ScriptedCalls() { sys::InstallCalls(previous_); }

ScriptedCalls& ScriptedCalls::Fail(Call call, int nth, int errnum) {
  std::lock_guard lock(mutex_);
  // With four writes made so far, Fail(Call::Write, 2, ...) stores 6, so the sixth write overall
  // fails.
  failures_.push_back({call, made_[static_cast<std::size_t>(call)] + nth, errnum, {}});
  return *this;
}

ScriptedCalls& ScriptedCalls::FailOn(const std::string& part, Call call, int nth, int errnum) {
  std::lock_guard lock(mutex_);
  // Counted the same way, but only over calls on paths that hold part.
  failures_.push_back({call, MadeOnLocked(part, call) + nth, errnum, part});
  return *this;
}

int ScriptedCalls::MadeOn(const std::string& part, Call call) const {
  std::lock_guard lock(mutex_);
  return MadeOnLocked(part, call);
}

// Sums the counts of calls of this kind whose path list has at least one path holding part. The
// break counts a rename once even when both names match. Callers must already hold mutex_.
int ScriptedCalls::MadeOnLocked(const std::string& part, Call call) const {
  int made = 0;
  for (const auto& [key, count] : madeOn_) {
    if (key.first != call) continue;
    for (const std::string& path : key.second) {
      if (path.find(part) == std::string::npos) continue;
      made += count;
      break;
    }
  }
  return made;
}

ScriptedCalls& ScriptedCalls::Interrupt(unsigned seed) {
  std::lock_guard lock(mutex_);
  // Emplacing a new generator restarts the pattern, so a second call reseeds it.
  interrupts_.emplace(seed);
  return *this;
}

int ScriptedCalls::Made(Call call) const {
  std::lock_guard lock(mutex_);
  return made_[static_cast<std::size_t>(call)];
}

ScriptedCalls::Turn ScriptedCalls::Next(Call call, std::size_t size, std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  // The count rises before any decision, so failed and interrupted calls are counted too.
  const int count = ++made_[static_cast<std::size_t>(call)];
  // Only calls with paths are counted per path; memory calls and descriptors not opened through
  // this table count only by kind.
  if (!paths.empty()) ++madeOn_[{call, paths}];
  for (const Failure& f : failures_) {
    if (f.call != call) continue;
    // A path failure matches once the count on its part reaches nth. That count stays at nth
    // through calls on other files, so the concerned check keeps those from failing. Only the
    // first matching failure applies.
    if (f.part.empty() ? f.nth == count : MadeOnLocked(f.part, call) == f.nth) {
      bool concerned = f.part.empty();
      for (const std::string& path : paths) concerned = concerned || path.find(f.part) != std::string::npos;
      if (concerned) return {f.errnum, size};
    }
  }
  const bool moves = call == Call::Read || call == Call::Write || call == Call::Pread || call == Call::Pwrite;
  if (interrupts_ && (moves || call == Call::Open)) {
    std::mt19937& rng = *interrupts_;
    // One call in four is interrupted with EINTR. Another quarter of the byte-moving calls with
    // size above 1 move 1 to size - 1 bytes: with size 10, 1 + r % 9.
    switch (rng() % 4) {
      case 0:
        return {EINTR, size};
      case 1:
        if (moves && size > 1) return {0, 1 + rng() % (size - 1)};
        break;
      default:
        break;
    }
  }
  return {0, size};
}

ScriptedCalls::Turn ScriptedCalls::NextOn(Call call, int fd, std::size_t size) {
  std::vector<std::string> paths;
  {
    std::lock_guard lock(mutex_);
    // A descriptor not opened through this table has no path and is counted only by kind.
    if (const auto found = openPaths_.find(fd); found != openPaths_.end()) paths.push_back(found->second);
  }
  return Next(call, size, std::move(paths));
}

int ScriptedCalls::Open(const char* path, int flags, mode_t mode) {
  // A scripted failure returns before the system is called, so no descriptor is made and no path
  // is recorded.
  const Turn turn = Next(Call::Open, 0, {path});
  if (turn.error) return Failed(turn.error);
  const int fd = sys::Calls::Open(path, flags, mode);
  if (fd >= 0) {
    std::lock_guard lock(mutex_);
    // A descriptor number the system hands out again overwrites the path recorded for it.
    openPaths_[fd] = path;
  }
  return fd;
}

int ScriptedCalls::Close(int fd) {
  const Turn turn = NextOn(Call::Close, fd);
  {
    std::lock_guard lock(mutex_);
    // The descriptor's path is dropped and the system close always made, even when the close is
    // scripted to fail; the scripted error is reported afterwards.
    openPaths_.erase(fd);
  }
  const int rc = sys::Calls::Close(fd);
  return turn.error ? Failed(turn.error) : rc;
}

ssize_t ScriptedCalls::Read(int fd, void* data, std::size_t size) {
  const Turn turn = NextOn(Call::Read, fd, size);
  // The system read gets turn.size, which may be shorter than asked.
  return turn.error ? Failed(turn.error) : sys::Calls::Read(fd, data, turn.size);
}

ssize_t ScriptedCalls::Write(int fd, const void* data, std::size_t size) {
  const Turn turn = NextOn(Call::Write, fd, size);
  return turn.error ? Failed(turn.error) : sys::Calls::Write(fd, data, turn.size);
}

ssize_t ScriptedCalls::Pread(int fd, void* data, std::size_t size, off_t at) {
  const Turn turn = NextOn(Call::Pread, fd, size);
  return turn.error ? Failed(turn.error) : sys::Calls::Pread(fd, data, turn.size, at);
}

ssize_t ScriptedCalls::Pwrite(int fd, const void* data, std::size_t size, off_t at) {
  const Turn turn = NextOn(Call::Pwrite, fd, size);
  return turn.error ? Failed(turn.error) : sys::Calls::Pwrite(fd, data, turn.size, at);
}

int ScriptedCalls::Fstat(int fd, struct stat* st) {
  const Turn turn = NextOn(Call::Fstat, fd);
  return turn.error ? Failed(turn.error) : sys::Calls::Fstat(fd, st);
}

int ScriptedCalls::Stat(const char* path, struct stat* st) {
  const Turn turn = Next(Call::Stat, 0, {path});
  return turn.error ? Failed(turn.error) : sys::Calls::Stat(path, st);
}

int ScriptedCalls::Lstat(const char* path, struct stat* st) {
  const Turn turn = Next(Call::Lstat, 0, {path});
  return turn.error ? Failed(turn.error) : sys::Calls::Lstat(path, st);
}

ssize_t ScriptedCalls::Readlink(const char* path, char* text, std::size_t size) {
  const Turn turn = Next(Call::Readlink, 0, {path});
  return turn.error ? Failed(turn.error) : sys::Calls::Readlink(path, text, size);
}

int ScriptedCalls::Access(const char* path, int mode) {
  const Turn turn = Next(Call::Access, 0, {path});
  return turn.error ? Failed(turn.error) : sys::Calls::Access(path, mode);
}

int ScriptedCalls::Fsync(int fd) {
  const Turn turn = NextOn(Call::Fsync, fd);
  return turn.error ? Failed(turn.error) : sys::Calls::Fsync(fd);
}

int ScriptedCalls::Fchmod(int fd, mode_t mode) {
  const Turn turn = NextOn(Call::Fchmod, fd);
  return turn.error ? Failed(turn.error) : sys::Calls::Fchmod(fd, mode);
}

int ScriptedCalls::Fchown(int fd, uid_t owner, gid_t group) {
  const Turn turn = NextOn(Call::Fchown, fd);
  return turn.error ? Failed(turn.error) : sys::Calls::Fchown(fd, owner, group);
}

int ScriptedCalls::Rename(const char* from, const char* to) {
  const Turn turn = Next(Call::Rename, 0, {from, to});
  return turn.error ? Failed(turn.error) : sys::Calls::Rename(from, to);
}

int ScriptedCalls::Renameat2(const char* from, const char* to, unsigned flags) {
  // Counted as Call::Rename, so one script covers both ways of putting a file in place.
  const Turn turn = Next(Call::Rename, 0, {from, to});
  return turn.error ? Failed(turn.error) : sys::Calls::Renameat2(from, to, flags);
}

int ScriptedCalls::Unlink(const char* path) {
  const Turn turn = Next(Call::Unlink, 0, {path});
  return turn.error ? Failed(turn.error) : sys::Calls::Unlink(path);
}

int ScriptedCalls::Flock(int fd, int operation) {
  const Turn turn = NextOn(Call::Flock, fd);
  return turn.error ? Failed(turn.error) : sys::Calls::Flock(fd, operation);
}

void* ScriptedCalls::Mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
  // Mapping calls carry no paths, so only Fail, not FailOn, can reach them; a failed mapping
  // returns MAP_FAILED with errno set.
  const Turn turn = Next(Call::Mmap);
  if (!turn.error) return sys::Calls::Mmap(address, length, protection, flags, fd, offset);
  errno = turn.error;
  return MAP_FAILED;
}

int ScriptedCalls::Munmap(void* address, std::size_t length) {
  const Turn turn = Next(Call::Munmap);
  return turn.error ? Failed(turn.error) : sys::Calls::Munmap(address, length);
}

int ScriptedCalls::Msync(void* address, std::size_t length, int flags) {
  const Turn turn = Next(Call::Msync);
  return turn.error ? Failed(turn.error) : sys::Calls::Msync(address, length, flags);
}

int ScriptedCalls::Fadvise(int fd, off_t offset, off_t length, int advice) {
  const Turn turn = NextOn(Call::Fadvise, fd);
  // Returns the error number itself, not -1 with errno, as posix_fadvise does.
  return turn.error ? turn.error : sys::Calls::Fadvise(fd, offset, length, advice);
}

}  // namespace orolith::test
