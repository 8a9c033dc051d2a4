/*
 * Runs the sys wrappers over POSIX calls under ScriptedCalls, which can cut, interrupt or fail
 * chosen calls. The tests check that reads and writes still move whole buffers, that each wrapper
 * reports the errno of a failed call, that a descriptor owned by sys::File is closed once, and
 * that ReadLink returns link texts of any length. Each wrapper returns a Result whose error is the
 * errno, and that error is 0 on success.
 */
#include "platform/SystemCalls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::Call;
using test::ScriptedCalls;
using test::TempDir;

// Byte i is i*31+seed, cut down to a char, so different seeds give different contents and a piece
// put in the wrong place shows up; seed 1 gives 1, 32, 63 and so on.
std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + seed);
  return bytes;
}

TEST(SystemCalls, InterruptionsAndShortCountsStillMoveWholeBuffers) {
  TempDir tmp;
  const std::string path = tmp / "f";
  // There are 16 pieces of 20000 bytes, 320000 bytes in all; then a 160000-byte patch at offset
  // 1000 overwrites bytes 1000 through 160999.
  constexpr int kPieces = 16;
  constexpr std::size_t kPiece = 20000;
  const std::string first = Pattern(kPieces * kPiece, 1);
  const std::string patch = Pattern(kPieces * kPiece / 2, 2);
  std::string expected = first;
  expected.replace(1000, patch.size(), patch);

  ScriptedCalls calls;
  // From here on, the script may cut short or interrupt calls, in a pattern seeded with 42.
  calls.Interrupt(42);
  const sys::Result<int> fd = sys::Open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  ASSERT_TRUE(fd.Ok()) << fd.error;
  for (int i = 0; i < kPieces; ++i)
    ASSERT_TRUE(sys::Write(fd.value, first.data() + i * kPiece, kPiece).Ok());
  // Patch piece i goes to offset 1000 + i*20000, so each patch spans the boundary between two of
  // the first writes.
  for (int i = 0; i < kPieces / 2; ++i)
    ASSERT_TRUE(sys::WriteAt(fd.value, patch.data() + i * kPiece, kPiece, 1000 + i * kPiece).Ok());
  EXPECT_EQ(test::ReadFile(path), expected);

  std::string back(expected.size(), '\0');
  // ReadAt at explicit offsets must still return each full piece when the script shortens the
  // pread under it.
  for (int i = 0; i < kPieces; ++i) {
    const sys::Result<std::size_t> got = sys::ReadAt(fd.value, back.data() + i * kPiece, kPiece, i * kPiece);
    ASSERT_TRUE(got.Ok());
    ASSERT_EQ(got.value, kPiece);
  }
  EXPECT_EQ(back, expected);
  // Reading on from the start, the last read stops at the file's end.
  const sys::Result<int> again = sys::Open(path, O_RDONLY);
  ASSERT_TRUE(again.Ok());
  // The buffer is 500 bytes longer so the final Read has room; at end of file it returns 0 bytes
  // and still counts as success.
  back.assign(expected.size() + 500, '\0');
  for (int i = 0; i < kPieces; ++i)
    ASSERT_EQ(sys::Read(again.value, back.data() + i * kPiece, kPiece).value, kPiece);
  const sys::Result<std::size_t> last = sys::Read(again.value, back.data() + kPieces * kPiece, 500);
  EXPECT_TRUE(last.Ok());
  EXPECT_EQ(last.value, 0u);
  EXPECT_EQ(back.substr(0, expected.size()), expected);
  EXPECT_TRUE(sys::Close(again.value).Ok());
  EXPECT_TRUE(sys::Close(fd.value).Ok());

  // The script did cut the calls: one a buffer would have done otherwise.
  EXPECT_GT(calls.Made(Call::Write), kPieces);
  EXPECT_GT(calls.Made(Call::Pwrite), kPieces / 2);
  EXPECT_GT(calls.Made(Call::Pread), kPieces);
  // Without cuts there would be 17 read calls, the sixteen pieces plus the final read at end of
  // file.
  EXPECT_GT(calls.Made(Call::Read), kPieces + 1);
}

// Each case fails the first call of one kind. The descriptor is opened before the script starts,
// so in the "open" case only the wrapper's own open fails.
TEST(SystemCalls, FailuresReportTheirErrno) {
  struct Case {
    const char* name;
    Call call;
    int errnum;
    int reported;
    std::function<sys::Status(int fd, const std::string& path)> run;
  };
  // The read and write cases share byte through capture by reference.
  char byte = 'x';
  const Case cases[] = {
      {"open", Call::Open, EACCES, EACCES, [](int, const std::string& p) { return sys::Open(p, O_RDONLY); }},
      {"read", Call::Read, EIO, EIO, [&](int fd, const std::string&) { return sys::Read(fd, &byte, 1); }},
      {"pread", Call::Pread, EIO, EIO, [&](int fd, const std::string&) { return sys::ReadAt(fd, &byte, 1, 0); }},
      {"write", Call::Write, ENOSPC, ENOSPC, [&](int fd, const std::string&) { return sys::Write(fd, &byte, 1); }},
      {"pwrite", Call::Pwrite, EDQUOT, EDQUOT,
       [&](int fd, const std::string&) { return sys::WriteAt(fd, &byte, 1, 5); }},
      {"fstat", Call::Fstat, EOVERFLOW, EOVERFLOW, [](int fd, const std::string&) { return sys::Fstat(fd); }},
      {"stat", Call::Stat, ENOENT, ENOENT, [](int, const std::string& p) { return sys::Stat(p); }},
      {"lstat", Call::Lstat, ELOOP, ELOOP, [](int, const std::string& p) { return sys::Lstat(p); }},
      {"readlink", Call::Readlink, EINVAL, EINVAL, [](int, const std::string& p) { return sys::ReadLink(p); }},
      {"access", Call::Access, EROFS, EROFS, [](int, const std::string& p) { return sys::Access(p, W_OK); }},
      {"fchown", Call::Fchown, EPERM, EPERM, [](int fd, const std::string&) { return sys::Fchown(fd, 0, 0); }},
      {"fsync", Call::Fsync, EIO, EIO, [](int fd, const std::string&) { return sys::Fsync(fd); }},
      {"fchmod", Call::Fchmod, EPERM, EPERM, [](int fd, const std::string&) { return sys::Fchmod(fd, 0600); }},
      {"rename", Call::Rename, EXDEV, EXDEV,
       [](int, const std::string& p) { return sys::Rename(p, p + ".new"); }},
      {"unlink", Call::Unlink, EBUSY, EBUSY, [](int, const std::string& p) { return sys::Unlink(p); }},
      {"flock", Call::Flock, EWOULDBLOCK, EWOULDBLOCK,
       [](int fd, const std::string&) { return sys::Lock(fd, LOCK_SH | LOCK_NB); }},
      {"close", Call::Close, EIO, EIO, [](int fd, const std::string&) { return sys::Close(fd); }},
      // The descriptor is gone after an interrupted close: nothing failed.
      {"close interrupted", Call::Close, EINTR, 0, [](int fd, const std::string&) { return sys::Close(fd); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp / "f";
    test::WriteFile(path, "0123456789");
    const sys::Result<int> fd = sys::Open(path, O_RDWR);
    ASSERT_TRUE(fd.Ok());
    {
      ScriptedCalls calls;
      calls.Fail(c.call, 1, c.errnum);
      EXPECT_EQ(c.run(fd.value, path).error, c.reported);
      // There is exactly one call, even for the interrupted close: the wrapper does not retry
      // these failures.
      EXPECT_EQ(calls.Made(c.call), 1);
    }
    // After a failed or interrupted close the descriptor must be gone. In every other case it must
    // still close, and the file must keep its ten bytes, so a failed write or pwrite changed
    // nothing.
    if (c.call == Call::Close) {
      EXPECT_EQ(::fcntl(fd.value, F_GETFD), -1) << "still open";
    } else {
      EXPECT_TRUE(sys::Close(fd.value).Ok());
      EXPECT_EQ(test::ReadFile(path), "0123456789");
    }
  }
}

// Each descriptor is closed exactly once, through the table: by Close (its
// failure reported, the descriptor gone all the same), else when its last
// owner goes; a moved-from File and a failed open close nothing.
TEST(SystemCalls, AFileClosesItsDescriptorOnce) {
  TempDir tmp;
  const std::string path = tmp / "f";
  test::WriteFile(path, "0123456789");
  ScriptedCalls calls;
  int fd = -1;
  {
    sys::Result<sys::File> opened = sys::OpenFile(path, O_RDONLY);
    ASSERT_TRUE(opened.Ok());
    fd = opened.value.Descriptor();
    // Moving the File out leaves opened.value empty, so it will not close the descriptor.
    sys::File owner = std::move(opened.value);
    EXPECT_FALSE(opened.value.IsOpen());
    sys::File last;
    last = std::move(owner);
    EXPECT_EQ(last.Descriptor(), fd);
    // Neither the move nor the move-assignment into the empty last closed anything.
    EXPECT_EQ(calls.Made(Call::Close), 0);
  }
  // At the end of the scope only last still holds the descriptor, so there is a single close.
  EXPECT_EQ(calls.Made(Call::Close), 1);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "still open";

  sys::Result<sys::File> opened = sys::OpenFile(path, O_RDONLY);
  ASSERT_TRUE(opened.Ok());
  fd = opened.value.Descriptor();
  // A failed Close still releases the descriptor. A second Close on the now empty File succeeds
  // without a call, so the count rises by one only.
  calls.Fail(Call::Close, 1, EIO);
  EXPECT_EQ(opened.value.Close().error, EIO);
  EXPECT_FALSE(opened.value.IsOpen());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "still open";
  EXPECT_TRUE(opened.value.Close().Ok());
  EXPECT_EQ(calls.Made(Call::Close), 2);

  // A refused open leaves an empty File, so nothing will be closed for it.
  calls.Fail(Call::Open, 1, EACCES);
  const sys::Result<sys::File> refused = sys::OpenFile(path, O_RDONLY);
  EXPECT_EQ(refused.error, EACCES);
  EXPECT_FALSE(refused.value.IsOpen());
}

TEST(SystemCalls, ReadLinkGivesTheWholeTextOfLongLinks) {
  TempDir tmp;
  // Lengths on both sides of 256, and well beyond it, check that the whole text comes back
  // whatever its length.
  for (const std::size_t length : {1, 255, 256, 257, 1000}) {
    const std::string text(length, 'x');
    const std::string link = tmp / ("link" + std::to_string(length));
    ASSERT_EQ(::symlink(text.c_str(), link.c_str()), 0);
    const sys::Result<std::string> read = sys::ReadLink(link);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.value, text);
    // Lstat sees the link itself, while the text it holds names nothing that exists.
    EXPECT_TRUE(S_ISLNK(sys::Lstat(link).value.st_mode));
  }
  // A path with no link reports ENOENT through error.
  EXPECT_EQ(sys::ReadLink(tmp / "none").error, ENOENT);
}

}  // namespace
}  // namespace orolith
