// The tools' outputs when writing fails for real: a file size limit that
// stops the first write, one in the middle or the last, a disk that fills up,
// a run killed half-way. Each failed run exits with 1 and one error naming
// the output and the reason, and leaves the earlier output byte for byte; no
// partial file is left, except by a killed run, which can leave its partial
// file but never a half-written output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/qt/ToolRunner.h"

extern char** environ;

namespace orolith {
namespace {

namespace fs = std::filesystem;

const std::string kConvert = OROLITH_CONVERT_TOOL;
const std::string kGrid = OROLITH_GRID_TOOL;
const std::string kEarlier = "an earlier output that must survive";

struct ToolOutput {
  const char* name;
  const std::string& program;
  // "<out>", "<tile>" and "<grid>" stand for the paths.
  std::vector<std::string> args;
};

const ToolOutput kOutputs[] = {
    {"text", kConvert, {"--quiet", "--text", "<out>", "<tile>"}},
    {"grid", kConvert, {"--quiet", "--grid", "<out>", "<tile>"}},
    {"xyz", kGrid, {"--quiet", "xyz", "<grid>", "<out>"}},
    {"filter", kGrid, {"--quiet", "filter", "<grid>", "<out>", "--kernel", "1,2,1,2,4,2,1,2,1"}},
    {"image", kGrid, {"--quiet", "image", "<grid>", "<out>", "--step", "40"}},
    {"preview", kConvert, {"--quiet", "--preview", "<out>", "<tile>"}},
};

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ToolOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    DemTileHeader header = bench::FullSizeTileHeader();
    header.NumRow = 300;
    header.NumCol = 1000;
    tile = bench::EnsureTile(tmp.Path().string(), "TILE", header);
    fs::create_directory(tmp / "out");
    const test::ToolRun made = test::RunTool(kConvert, {"--quiet", "--grid", grid, tile});
    ASSERT_EQ(made.status, 0) << made.err;
  }

  test::ToolRun Run(const ToolOutput& output, const std::string& out, const test::ToolLimits& limits = {}) {
    std::vector<std::string> args = output.args;
    for (std::string& a : args) a = a == "<out>" ? out : a == "<tile>" ? tile : a == "<grid>" ? grid : a;
    return test::RunTool(output.program, args, {}, limits);
  }

  test::TempDir tmp;
  std::string tile;
  const std::string grid = tmp / "source.grd";
};

TEST_F(ToolOutputs, FileSizeLimitStopsAWriteAndTheEarlierOutputStays) {
  for (const ToolOutput& output : kOutputs) {
    SCOPED_TRACE(output.name);
    const std::string out = tmp / "out/output";
    test::WriteFile(out, kEarlier);
    const test::ToolRun clean = Run(output, out);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const auto size = static_cast<long long>(fs::file_size(out));
    ASSERT_GT(size, 1000);
    for (const long long limit : {0LL, size / 2, size - 1}) {
      SCOPED_TRACE(limit);
      test::WriteFile(out, kEarlier);
      const test::ToolRun run = Run(output, out, {limit});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(out + ": File too large\n"), std::string::npos) << run.err;
      EXPECT_TRUE(run.err.starts_with("orolith-") && run.err.find("\norolith-") == std::string::npos)
          << run.err;  // one message
      EXPECT_EQ(test::ReadFile(out), kEarlier);
      EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{"output"});
    }
  }
}

// A small file system of its own, filled by the outputs. Needs the right to
// mount one, which a container may not give.
class MountedFileSystem {
 public:
  MountedFileSystem(const std::string& dir, const std::string& options) : dir_(dir) {
    fs::create_directory(dir);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~MountedFileSystem() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  unsigned long long FreeBytes() const {
    struct statvfs st {};
    ::statvfs(dir_.c_str(), &st);
    return static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
  }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(ToolOutputs, FullDiskLeavesTheEarlierOutput) {
  MountedFileSystem disk(tmp / "disk", "size=512k");
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.Error();
  const std::string out = tmp / "disk/output";
  test::WriteFile(out, kEarlier);
  const unsigned long long free = disk.FreeBytes();
  for (const ToolOutput& output : kOutputs) {
    if (output.name == std::string("image") || output.name == std::string("preview")) continue;  // they fit
    SCOPED_TRACE(output.name);
    const test::ToolRun run = Run(output, out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(out + ": No space left on device\n"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFile(out), kEarlier);
    EXPECT_EQ(Names(tmp / "disk"), std::vector<std::string>{"output"});
    EXPECT_EQ(disk.FreeBytes(), free);  // all the space the run took is back
  }
}

TEST_F(ToolOutputs, KilledTextConversionLeavesTheEarlierOutput) {
  DemTileHeader header = bench::FullSizeTileHeader();
  header.NumRow = 2000;
  header.NumCol = 2000;
  const std::string big = bench::EnsureTile(tmp.Path().string(), "BIG", header);
  const std::string out = tmp / "out/big.txt";
  test::WriteFile(out, kEarlier);

  std::vector<std::string> args = {kConvert, "--quiet", "--text", out, big};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Killed once its partial file has some of the lines.
  std::string partial;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (partial.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : Names(tmp / "out")) {
      std::error_code ec;
      if (name.starts_with(".big.txt.partial-") && fs::file_size(tmp.Path() / "out" / name, ec) > 0 && !ec)
        partial = name;
    }
    int status = 0;
    if (partial.empty() && ::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "finished before it was killed";
  }
  ASSERT_FALSE(partial.empty());
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(test::ReadFile(out), kEarlier);
  // What it may leave: its partial file, plainly named as one.
  for (const std::string& name : Names(tmp / "out"))
    EXPECT_TRUE(name == "big.txt" || name == partial) << name;
}

}  // namespace
}  // namespace orolith
