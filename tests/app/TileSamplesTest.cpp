#include "app/TileSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <sys/syscall.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "platform/SystemCalls.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(TileSamples, ByteOrderAndOffsets) {
  TempDir tmp;
  // A 4800-column tile of two rows, every sample holding its own byte offset
  // / 2, so a wrong offset shows as a wrong value.
  std::string bytes(2 * 4800 * 2, '\0');
  for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
    bytes[2 * i] = static_cast<char>(i >> 8);
    bytes[2 * i + 1] = static_cast<char>(i & 0xFF);
  }
  bytes[0] = '\x01';
  bytes[1] = '\x2C';
  bytes[2] = '\xD8';
  bytes[3] = '\xF1';
  WriteFile(tmp / "T.dem", bytes);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(tmp / "T.dem"));
  EXPECT_EQ(store.Size(), 19200);
  EXPECT_EQ(store.TileSample(4800, 1, 1), 300);
  EXPECT_EQ(store.TileSample(4800, 1, 2), -9999);
  EXPECT_EQ(store.TileSample(4800, 2, 1), 4800);     // offset 9600
  EXPECT_EQ(store.TileSample(4800, 1, 4800), 4799);  // offset 9598
  EXPECT_EQ(store.TileSample(4800, 2, 4800), 9599);  // the last sample
  EXPECT_THROW(store.TileSample(4800, 3, 1), RangeCheckError);
  EXPECT_THROW(store.TileSample(4800, 1, 0), RangeCheckError);
  EXPECT_THROW(store.TileSample(32767, 65535, 1), IntegerOverflowError);
  EXPECT_TRUE(store.CloseTileSamples().empty());
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.Data(), nullptr);
}

// The grid conversion's load: from the end of the file, a megabyte at a
// time, on a thread of the store's own.
TEST(TileSamples, LoadFromTheEndGivesTheSameBytesAndReportsAFailedRead) {
  TempDir tmp;
  std::string bytes(3 * (1 << 20) + 1234, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  WriteFile(tmp / "T.dem", bytes);
  {
    TileSampleStore store;
    ASSERT_TRUE(store.OpenTileSamplesFromEnd(tmp / "T.dem"));
    store.WaitLoadedFrom(bytes.size() - 2);  // the last sample first
    EXPECT_EQ(static_cast<unsigned char>(store.Data()[bytes.size() - 1]), static_cast<unsigned char>(bytes.back()));
    store.WaitLoadedFrom(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.Data()), bytes.size()), bytes);
    EXPECT_TRUE(store.CloseTileSamples().empty());
  }
  {
    test::ScriptedCalls calls;
    calls.Fail(test::Call::Pread, 3, EIO);  // the third megabyte from the end
    TileSampleStore store;
    ASSERT_TRUE(store.OpenTileSamplesFromEnd(tmp / "T.dem"));
    store.WaitLoadedFrom(bytes.size() - (2 << 20));
    try {
      store.WaitLoadedFrom(0);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not read " + (tmp / "T.dem") + ": Input/output error");
    }
    EXPECT_TRUE(store.CloseTileSamples().empty());
  }
}

// Holds the first read until the test lets it go; counts every read.
class HeldFirstRead : public sys::Calls {
 public:
  HeldFirstRead() : previous_(sys::InstallCalls(this)) {}
  ~HeldFirstRead() override { sys::InstallCalls(previous_); }

  ssize_t Pread(int fd, void* data, std::size_t size, off_t at) override {
    std::unique_lock lock(mutex_);
    if (++reads_ == 1) {
      reading_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    }
    lock.unlock();
    return sys::Calls::Pread(fd, data, size, at);
  }
  void WaitUntilReading() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reading_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  sys::Calls* previous_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int reads_ = 0;
  bool reading_ = false, released_ = false;
};

// Whether thread tid of this process sleeps (in a wait, not running).
bool Sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

// Closed while the load goes on: the loader stops at its next piece instead
// of reading the rest of the file, and nothing is left open.
TEST(TileSamples, ClosingStopsABackgroundLoad) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, "");
  constexpr int kPieces = 64;  // of a megabyte each
  std::filesystem::resize_file(path, std::uintmax_t{kPieces} << 20);  // sparse
  HeldFirstRead reads;
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamplesFromEnd(path));
  reads.WaitUntilReading();
  std::atomic<pid_t> closerTid{0};
  std::vector<std::string> failures;
  std::thread closer([&] {
    closerTid = static_cast<pid_t>(::syscall(SYS_gettid));
    failures = store.CloseTileSamples();
  });
  // Asleep, the closer has asked the loader to stop and waits for it; only
  // then does the first read come back.
  while (closerTid == 0 || !Sleeping(closerTid)) std::this_thread::yield();
  reads.Release();
  closer.join();
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(store.IsOpen());
  // The read under way when the stop came, and (should the closer have slept
  // for another reason first) hardly more; never the whole file.
  EXPECT_GE(reads.Reads(), 1);
  EXPECT_LE(reads.Reads(), 2);
}

TEST(TileSamples, ReadOnlyTileOpens) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, std::string("\x01\x2C", 2));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(path));
  EXPECT_EQ(store.TileSample(1, 1, 1), 300);
}

TEST(TileSamples, MissingOrEmptyFileGivesFalseAndCreatesNothing) {
  TempDir tmp;
  TileSampleStore store;
  EXPECT_FALSE(store.OpenTileSamples(tmp / "T.dem"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "T.dem"));
  EXPECT_FALSE(store.IsOpen());
  WriteFile(tmp / "E.dem", "");
  EXPECT_FALSE(store.OpenTileSamples(tmp / "E.dem"));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.OpenTileSamples(tmp.Path().string()));  // a directory
  EXPECT_TRUE(std::filesystem::is_empty(tmp / "E.dem"));
}

TEST(TileSamples, FileOfTwoGibibytesIsARangeError) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, "");
  std::filesystem::resize_file(path, std::uintmax_t{1} << 31);  // sparse: no disk, no read
  TileSampleStore store;
  EXPECT_THROW(store.OpenTileSamples(path), RangeCheckError);
  EXPECT_FALSE(store.IsOpen());
}

TEST(TileSamples, WritersAreKeptOutWhileOpen) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, std::string(8, '\x01'));
  auto writerCanLock = [&] {
    const int fd = ::open(path.c_str(), O_RDWR);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
  };
  {
    TileSampleStore store;
    ASSERT_TRUE(store.OpenTileSamples(path));
    EXPECT_FALSE(writerCanLock());
    store.CloseTileSamples();
    EXPECT_TRUE(writerCanLock());
    ASSERT_TRUE(store.OpenTileSamples(path));
  }  // released by the destructor too
  EXPECT_TRUE(writerCanLock());

  // A writer at work: the tile is not opened.
  const int writer = ::open(path.c_str(), O_RDWR);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  TileSampleStore store;
  EXPECT_FALSE(store.OpenTileSamples(path));
  ::close(writer);
  EXPECT_TRUE(store.OpenTileSamples(path));
}

}  // namespace
}  // namespace orolith
