// How an output file takes its target's place: only whole, through a new
// file beside it, except where the target is not a plain file.
#include "platform/OutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/AsNobody.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::Call;
using test::ReadFile;
using test::ScriptedCalls;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  OutputFile out(path);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

TEST(OutputFile, TargetKeepsItsBytesUntilTheNewFileIsClosed) {
  TempDir tmp;
  const std::string path = tmp / "out.txt";
  WriteFile(path, "earlier");
  {
    OutputFile out(path);
    out.Write("new ", 4);
    out.Write("bytes", 5);
    EXPECT_EQ(ReadFile(path), "earlier");
    // The file being written is a dot file named after the target.
    const std::vector<std::string> names = Names(tmp.Path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".out.txt.partial-")) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".out.txt.partial-").size() + 6);
    EXPECT_EQ(ReadFile(tmp / names[0]), "new bytes");
    out.Close();
  }
  EXPECT_EQ(ReadFile(path), "new bytes");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.txt"});

  // Given up without Close: the earlier file stays, nothing else is left.
  {
    OutputFile out(path);
    out.Write("lost", 4);
  }
  EXPECT_EQ(ReadFile(path), "new bytes");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.txt"});
  {
    OutputFile out(tmp / "new.txt");
  }
  EXPECT_FALSE(std::filesystem::exists(tmp / "new.txt"));
}

// An existing target trades names with the new file, which is the target
// at once, and the old one goes under the name the new one had; where names
// cannot be swapped, or there is no target yet, the new file is renamed.
TEST(OutputFile, ExistingTargetIsSwappedOutAndRemoved) {
  TempDir tmp;
  const std::string path = tmp / "out.grd";
  WriteFile(path, "earlier");
  {
    ScriptedCalls calls;
    WriteWhole(path, "second");
    EXPECT_EQ(calls.Made(Call::Rename), 1);
    EXPECT_EQ(calls.MadeOn(".out.grd.partial-", Call::Unlink), 1);
  }
  EXPECT_EQ(ReadFile(path), "second");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.grd"});
  {
    ScriptedCalls calls;
    calls.Fail(Call::Rename, 1, EINVAL);  // a file system that cannot swap
    WriteWhole(path, "third");
    EXPECT_EQ(calls.Made(Call::Rename), 2);
  }
  EXPECT_EQ(ReadFile(path), "third");
  {
    ScriptedCalls calls;
    WriteWhole(tmp / "new.grd", "first");
    EXPECT_EQ(calls.Made(Call::Rename), 2);
    EXPECT_EQ(calls.Made(Call::Unlink), 0);
  }
  EXPECT_EQ(ReadFile(tmp / "new.grd"), "first");
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"new.grd", "out.grd"}));
}

TEST(OutputFile, NewFilesGetTheUmasksModeAndEarlierFilesKeepTheirs) {
  TempDir tmp;
  const mode_t mask = ::umask(022);
  WriteWhole(tmp / "new.txt", "x");
  EXPECT_EQ(ModeOf(tmp / "new.txt"), 0644u);
  ::umask(077);
  WriteWhole(tmp / "private.txt", "x");
  EXPECT_EQ(ModeOf(tmp / "private.txt"), 0600u);
  ::umask(022);
  for (const mode_t mode : {0600u, 0640u, 0664u, 0444u, 0755u}) {
    const std::string path = tmp / "kept.txt";
    WriteFile(path, "earlier");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    WriteWhole(path, "later");
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(ReadFile(path), "later");
  }
  ::umask(mask);

  // Permissions that cannot be carried over are never widened, and a file
  // the user may not write is not replaced: the earlier file stays.
  const std::string path = tmp / "kept.txt";
  ScriptedCalls calls;
  calls.Fail(Call::Fchmod, 1, EPERM);
  EXPECT_THROW(WriteWhole(path, "widened"), FileError);
  calls.FailOn("kept.txt", Call::Access, 1, EACCES);
  try {
    WriteWhole(path, "not mine");
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not create " + path + ": Permission denied");
  }
  EXPECT_EQ(ReadFile(path), "later");
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"kept.txt", "new.txt", "private.txt"}));
}

// Devices, pipes and descriptors are written as opened; a link is followed
// and the file it leads to replaced.
TEST(OutputFile, WhatIsNotAPlainFileIsWrittenDirectly) {
  TempDir tmp;
  {
    OutputFile out("/dev/null");
    EXPECT_TRUE(out.Direct());
    out.Write("x", 1);
    out.Close();
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const std::string fifo = tmp / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    const std::string got = ReadFile(fifo);
    ::_exit(got == "through the pipe" ? 0 : 1);
  }
  WriteWhole(fifo, "through the pipe");
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // A chain of two links, one relative, one absolute, ends at the real file.
  std::filesystem::create_directory(tmp / "real");
  const std::string real = tmp / "real/data.txt";
  WriteFile(real, "earlier");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real/data.txt", (tmp / "hop").c_str()), 0);
  ASSERT_EQ(::symlink((tmp / "hop").c_str(), (tmp / "link").c_str()), 0);
  WriteWhole(tmp / "link", "through the links");
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link"));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "hop"));
  EXPECT_EQ(ReadFile(real), "through the links");
  EXPECT_EQ(ModeOf(real), 0640u);
  EXPECT_EQ(Names(tmp / "real"), std::vector<std::string>{"data.txt"});
  // A link to a file not there yet makes that file.
  ASSERT_EQ(::symlink("real/later.txt", (tmp / "dangling").c_str()), 0);
  WriteWhole(tmp / "dangling", "made");
  EXPECT_EQ(ReadFile(tmp / "real/later.txt"), "made");
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "dangling"));
}

// A directory where no file may be made, holding a file the user may write:
// written in place, as before. Scripted here; for real below where the test
// can take an unprivileged user's place.
TEST(OutputFile, NoRoomBesideTheTargetWritesInPlace) {
  TempDir tmp;
  const std::string path = tmp / "out.txt";
  WriteFile(path, "earlier and longer");
  {
    ScriptedCalls calls;
    calls.FailOn(".out.txt.partial-", Call::Open, 1, EACCES);
    OutputFile out(path);
    EXPECT_TRUE(out.Direct());
    out.Write("in place", 8);
    EXPECT_EQ(ReadFile(path), "in place");
    out.Close();
  }
  EXPECT_EQ(ReadFile(path), "in place");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.txt"});
  // Other reasons not to make the new file are the target's failure.
  ScriptedCalls calls;
  calls.FailOn(".out.txt.partial-", Call::Open, 1, ENOSPC);
  try {
    OutputFile out(path);
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not create " + path + ": No space left on device");
  }
  EXPECT_EQ(ReadFile(path), "in place");
}

// Runs write as the unprivileged user "nobody": 0 when it went through, 3
// when it raised, 2 when the child could not become nobody.
int AsNobody(const std::function<void()>& write) {
  const std::optional<std::string> answer = test::AsNobody([&]() -> std::string {
    try {
      write();
    } catch (...) {
      return "3";
    }
    return "0";
  });
  return answer ? std::stoi(*answer) : 2;
}

// What only a user without privileges meets: a directory where no file may
// be made (written in place) and a file that may not be written (refused).
TEST(OutputFile, UnprivilegedUserForReal) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user for the check";
  TempDir tmp;
  ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
  const std::string dir = tmp / "locked";
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/out.txt";
  WriteFile(path, "earlier and longer");
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const int status = AsNobody([&] { WriteWhole(path, "in place"); });
  if (status == 2) GTEST_SKIP() << "cannot become another user here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path), "in place");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.txt"});

  const std::string readOnly = tmp / "read-only.txt";
  WriteFile(readOnly, "kept");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(AsNobody([&] { WriteWhole(readOnly, "replaced"); }), 3);
  EXPECT_EQ(ReadFile(readOnly), "kept");
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"locked", "read-only.txt"}));
}

// Every failure on the way leaves the earlier file as it was, no partial
// file, and one error naming the target with the system's reason.
TEST(OutputFile, FailuresLeaveTheEarlierFile) {
  struct Case {
    const char* name;
    Call call;
    int nth;
    int errnum;
    std::string message;
  };
  const std::string target = "out.txt";
  const std::vector<Case> cases = {
      {"first write", Call::Write, 1, ENOSPC, "Can not write <out>: No space left on device"},
      {"middle write", Call::Write, 2, ENOSPC, "Can not write <out>: No space left on device"},
      {"last write", Call::Write, 3, EIO, "Can not write <out>: Input/output error"},
      {"header completed last", Call::Pwrite, 1, EDQUOT, "Can not write <out>: Disk quota exceeded"},
      {"close", Call::Close, 1, EIO, "Can not write <out>: Input/output error"},
      {"rename", Call::Rename, 1, EIO, "Can not create <out>: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp / target;
    WriteFile(path, "earlier");
    ScriptedCalls calls;
    calls.FailOn(target, c.call, c.nth, c.errnum);
    try {
      OutputFile out(path);
      out.Write("one", 3);
      out.Write("two", 3);
      out.Write("three", 5);
      out.WriteAt("ONE", 3, 0);
      out.Close();
      ADD_FAILURE() << "not raised";
    } catch (const FileError& e) {
      std::string expected = c.message;
      expected.replace(expected.find("<out>"), 5, path);
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_EQ(ReadFile(path), "earlier");
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{target});
  }
}

TEST(OutputFile, CloseAfterAFailedWriteKeepsTheEarlierFile) {
  TempDir tmp;
  const std::string path = tmp / "out.txt";
  WriteFile(path, "earlier");
  ScriptedCalls calls;
  calls.FailOn("out.txt", Call::Write, 1, ENOSPC);
  OutputFile out(path);
  EXPECT_THROW(out.Write("lost", 4), FileError);
  EXPECT_THROW(out.Write("more", 4), FileError);  // no write after a failed one
  EXPECT_THROW(out.Close(), FileError);
  EXPECT_EQ(ReadFile(path), "earlier");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, InterruptionsStillGiveTheWholeFile) {
  TempDir tmp;
  const std::string path = tmp / "out.bin";
  WriteFile(path, "earlier");
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  for (unsigned seed : {1u, 2u, 3u}) {
    ScriptedCalls calls;
    calls.Interrupt(seed);
    OutputFile out(path);
    for (std::size_t at = 0; at < bytes.size(); at += 30000) out.Write(bytes.data() + at, 30000);
    out.Close();
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.bin"});
  }
}

TEST(OutputFile, LongNamesGetAShortenedPartialName) {
  TempDir tmp;
  const std::string name(NAME_MAX, 'n');
  WriteWhole(tmp / name, "long");
  EXPECT_EQ(ReadFile(tmp / name), "long");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{name});
}

}  // namespace
}  // namespace orolith
