// Files a library writes under a name it is given, put in place only when
// all are complete, all or none.
#include "platform/StagedOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::Call;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Sorted, so the comparisons do not depend on directory order; dot entries are listed too, so a
// partial file or hidden directory left behind makes a comparison fail.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a writer of the main file "out.asc" leaves beside it.
void WriteThree(const StagedOutput& staged, const std::string& text) {
  // The grid goes under the staged path itself and an aux file goes under that path plus a suffix.
  WriteFile(staged.StagedPath(), text + " grid");
  WriteFile(staged.StagedPath() + ".aux.xml", text + " aux");
  // The staged path ends in /out.asc inside the hidden directory, so cutting after the last '/'
  // gives that directory, where out.prj is written as a side file not named after the grid.
  const std::string dir = staged.StagedPath().substr(0, staged.StagedPath().rfind('/') + 1);
  WriteFile(dir + "out.prj", text + " prj");
}

TEST(StagedOutput, EveryFileReplacedOnlyOnCommit) {
  TempDir tmp;
  const std::string path = tmp / "out.asc";
  WriteFile(path, "earlier grid");
  WriteFile(tmp / "out.prj", "earlier prj");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  {
    StagedOutput staged(path);
    EXPECT_TRUE(staged.StagedPath().starts_with(tmp / ".out.asc.partial-")) << staged.StagedPath();
    EXPECT_TRUE(staged.StagedPath().ends_with("/out.asc"));
    WriteThree(staged, "lost");
  }
  // The staging was dropped without Commit, so only the two earlier files remain and none of the
  // three new ones.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"out.asc", "out.prj"}));
  EXPECT_EQ(ReadFile(path), "earlier grid");

  StagedOutput staged(path);
  WriteThree(staged, "new");
  // Before Commit, a side file that already exists beside the target still has its earlier bytes.
  EXPECT_EQ(ReadFile(tmp / "out.prj"), "earlier prj");
  staged.Commit();
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"out.asc", "out.asc.aux.xml", "out.prj"}));
  EXPECT_EQ(ReadFile(path), "new grid");
  EXPECT_EQ(ReadFile(tmp / "out.prj"), "new prj");
  EXPECT_EQ(ReadFile(tmp / "out.asc.aux.xml"), "new aux");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The new grid takes the 0640 mode of the file it replaced.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Messages about the hidden files name the files they became.
  EXPECT_EQ(staged.InTargetTerms("bad " + staged.StagedPath() + ", " + staged.StagedPath() + ".aux.xml"),
            "bad " + path + ", " + path + ".aux.xml");
}

TEST(StagedOutput, FailedMovePutsBackWhatWasMoved) {
  TempDir tmp;
  const std::string path = tmp / "out.asc";
  WriteFile(path, "earlier grid");
  WriteFile(tmp / "out.prj", "earlier prj");
  StagedOutput staged(path);
  WriteThree(staged, "new");
  test::ScriptedCalls calls;
  // The side files go first (out.asc.aux.xml, out.prj), the grid last.
  calls.FailOn("/out.asc", Call::Rename, 2, EIO);
  // The filter "/out.asc" also matches out.asc.aux.xml, so its first rename is that side file's
  // and the second, which fails, is the grid's, made after both side files are in place.
  try {
    staged.Commit();
    ADD_FAILURE() << "not refused";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not create " + path + ": Input/output error");
  }
  // The aux file, which had no earlier version, is gone again, and out.prj has its earlier bytes
  // back.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"out.asc", "out.prj"}));
  EXPECT_EQ(ReadFile(path), "earlier grid");
  EXPECT_EQ(ReadFile(tmp / "out.prj"), "earlier prj");
}

// Where the file system cannot swap two names, the earlier files are kept
// under second names while they are replaced, and a failure still puts them
// back.
TEST(StagedOutput, WithoutSwappingTheEarlierFilesStillComeBack) {
  TempDir tmp;
  const std::string path = tmp / "out.asc";
  WriteFile(path, "earlier grid");
  WriteFile(tmp / "out.prj", "earlier prj");
  // The first pass must fail and restore the earlier files; the second pass, in the same
  // directory, commits, which also shows that the failed pass left nothing in its way.
  for (const bool commits : {false, true}) {
    StagedOutput staged(path);
    WriteThree(staged, commits ? "new" : "lost");
    test::ScriptedCalls calls;
    // out.prj's swap, then out.asc's: the plain moves follow each.
    calls.FailOn("/out.prj", Call::Rename, 1, EINVAL).FailOn("/out.asc", Call::Rename, 2, EINVAL);
    // In the failing pass, one more rename on out.asc's paths fails with a real error, so the
    // moves already made must be undone.
    if (!commits) calls.FailOn("/out.asc", Call::Rename, 3, EIO);
    try {
      staged.Commit();
      EXPECT_TRUE(commits) << "not refused";
    } catch (const FileError& e) {
      EXPECT_FALSE(commits) << e.what();
    }
    EXPECT_EQ(calls.MadeOn("/out.prj", Call::Rename), commits ? 2 : 3);  // a third to put it back
    EXPECT_EQ(ReadFile(path), commits ? "new grid" : "earlier grid");
    EXPECT_EQ(ReadFile(tmp / "out.prj"), commits ? "new prj" : "earlier prj");
  }
  // After both passes only the final names remain: the hidden directory and the second names of
  // the earlier files are gone.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"out.asc", "out.asc.aux.xml", "out.prj"}));
}

TEST(StagedOutput, LinkFollowedAndOnlyPlainFilesReplaced) {
  TempDir tmp;
  fs::create_directory(tmp / "data");
  WriteFile(tmp / "data/real.asc", "earlier");
  fs::create_symlink("data/real.asc", tmp / "out.asc");
  {
    // The staging sits beside the file the link leads to, not beside the link itself.
    StagedOutput staged(tmp / "out.asc");
    EXPECT_TRUE(staged.StagedPath().starts_with(tmp / "data/.real.asc.partial-")) << staged.StagedPath();
    WriteFile(staged.StagedPath(), "new");
    WriteFile(staged.StagedPath() + ".aux.xml", "aux");
    staged.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(tmp / "out.asc"));
  EXPECT_EQ(ReadFile(tmp / "data/real.asc"), "new");
  EXPECT_EQ(Names(tmp / "data"), (std::vector<std::string>{"real.asc", "real.asc.aux.xml"}));

  fs::create_directory(tmp / "dir.asc");
  // A directory and a device are both refused when the staging is built; unlike OutputFile,
  // nothing is written to them directly.
  for (const std::string& target : {tmp / "dir.asc", std::string("/dev/null")}) {
    try {
      StagedOutput staged(target);
      ADD_FAILURE() << target << " not refused";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Can not create " + target + ": not a plain file");
    }
  }
  // The refused targets left no staging behind.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"data", "dir.asc", "out.asc"}));
}

}  // namespace
}  // namespace orolith
