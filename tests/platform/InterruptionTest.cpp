// A stop by SIGINT or SIGTERM, sent for real to a process that writes its
// outputs the way the tools do.
#include "platform/Interruption.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/OutputFile.h"
#include "platform/StagedOutput.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Interruption, RemovesThePartialFilesAndKeepsWhatWasPutInPlace) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    test::TempDir tmp;
    const std::string done = tmp / "done", replacing = tmp / "replacing", fresh = tmp / "fresh";
    const std::string staged = tmp / "staged.asc";
    test::WriteFile(done, "earlier done");
    test::WriteFile(replacing, "earlier replacing");
    test::WriteFile(staged, "earlier staged");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(30);  // a stop that does not end the process fails the test instead of hanging it
      EndOnInterrupt();
      OutputFile first(done);
      first.Write("new done", 8);
      first.Close();
      OutputFile second(replacing);
      second.Write("new", 3);
      OutputFile third(fresh);
      third.Write("new", 3);
      // Files a library writes, in a hidden directory until all are done.
      StagedOutput fourth(staged);
      test::WriteFile(fourth.StagedPath(), "new");
      test::WriteFile(fourth.StagedPath() + ".prj", "new");
      ::kill(::getpid(), signal);
      for (;;) ::pause();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(test::ReadFile(done), "new done");
    EXPECT_EQ(test::ReadFile(replacing), "earlier replacing");
    EXPECT_EQ(test::ReadFile(staged), "earlier staged");
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"done", "replacing", "staged.asc"}));
  }
}

}  // namespace
}  // namespace orolith
