/*
 * Checks that OpenSampleFile opens a tile's sample file read-only under a shared flock and reports
 * its size. Each refusal must give a message naming the path and the reason, and must leave no
 * descriptor open and no lock held. Two helpers watch from outside: a count of this process's open
 * descriptors, and a non-blocking exclusive lock attempt that plays the part of a writer.
 */
#include "sources/SampleFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::TempDir;
using test::WriteFile;

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  // Counts the entries of /proc/self/fd, so it works only on Linux. The iterator's own descriptor
  // is counted on every call, so two counts can still be compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Whether a cooperating writer could lock path for itself now.
bool WriterCanLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  // LOCK_NB makes the attempt return at once instead of waiting. A read-only descriptor is enough,
  // since flock needs no write access. Closing the descriptor drops any lock it took.
  const bool locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return locked;
}

TEST(OpenSampleFile, OpensForReadingWithASharedLock) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, std::string(6, '\x01'));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);  // read-only is enough
  {
    OpenedSampleFile opened = OpenSampleFile(path);
    ASSERT_TRUE(opened.Ok()) << opened.Failure;
    EXPECT_EQ(opened.Size, 6);
    EXPECT_EQ(::fcntl(opened.File.Descriptor(), F_GETFL) & O_ACCMODE, O_RDONLY);
    // The exclusive attempt fails while the shared lock is held. The second OpenSampleFile below
    // lives only until the end of its statement, so it shares the lock only briefly.
    EXPECT_FALSE(WriterCanLock(path));
    // Other readers share it.
    EXPECT_TRUE(OpenSampleFile(path).Ok());
  }
  EXPECT_TRUE(WriterCanLock(path));  // the lock went with the file
}

TEST(OpenSampleFile, RefusalsNameTheFileAndTheReasonAndLeaveNothingOpen) {
  TempDir tmp;
  const std::string missing = tmp / "M.dem", empty = tmp / "E.dem", held = tmp / "H.dem", good = tmp / "G.dem";
  WriteFile(empty, "");
  WriteFile(held, "\x01\x02");
  WriteFile(good, "\x01\x02");
  const int writer = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  struct Case {
    std::string path;
    std::string failure;
    std::function<void(test::ScriptedCalls&)> script;
  } cases[] = {
      {missing, "Can not open " + missing + ": No such file or directory", nullptr},
      {empty, "Can not open " + empty + ": the file is empty", nullptr},
      {tmp.Path().string(), "Can not open " + tmp.Path().string() + ": not a regular file", nullptr},
      {held, "Can not open " + held + ": Resource temporarily unavailable", nullptr},
      {good, "Can not open " + good + ": Input/output error",
       [&](test::ScriptedCalls& c) { c.FailOn("G.dem", test::Call::Fstat, 1, EIO); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test::ScriptedCalls calls;
    if (c.script) c.script(calls);
    // Counted inside the loop, after the script is set up, so the comparison catches only
    // descriptors that a failed open leaves behind.
    const std::size_t before = OpenDescriptors();
    const OpenedSampleFile opened = OpenSampleFile(c.path);
    EXPECT_EQ(opened.Failure, c.failure);
    EXPECT_FALSE(opened.File.IsOpen());
    EXPECT_EQ(OpenDescriptors(), before);
  }
  ::close(writer);
  EXPECT_FALSE(std::filesystem::exists(missing));  // never created
  EXPECT_TRUE(WriterCanLock(good));
}

}  // namespace
}  // namespace orolith
