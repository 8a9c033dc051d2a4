// The tools' outputs when writing fails for real: a file size limit that
// stops the first write, one in the middle or the last, a disk that fills up,
// a run interrupted or killed half-way. Each failed run exits with 1 and one
// error naming the output and the reason (an interrupted one with 128 + the
// signal), and leaves the earlier output byte for byte; no partial file is
// left, except by a killed run, which can leave its partial file but never a
// half-written output.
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
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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
  // Made whole in memory and written in one go at the end: no partial file
  // stands while the tool works.
  bool writtenAtOnce = false;
};

const ToolOutput kOutputs[] = {
    {"text", kConvert, {"--quiet", "--text", "<out>", "<tile>"}},
    {"grid", kConvert, {"--quiet", "--grid", "<out>", "<tile>"}},
    {"xyz", kGrid, {"--quiet", "xyz", "<grid>", "<out>"}},
    {"filter", kGrid, {"--quiet", "filter", "<grid>", "<out>", "--kernel", "1,2,1,2,4,2,1,2,1"}},
    {"image", kGrid, {"--quiet", "image", "<grid>", "<out>", "--step", "40"}, true},
    {"preview", kConvert, {"--quiet", "--preview", "<out>", "<tile>"}, true},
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

  std::vector<std::string> Arguments(const ToolOutput& output, const std::string& out) const {
    std::vector<std::string> args = output.args;
    for (std::string& a : args) a = a == "<out>" ? out : a == "<tile>" ? tile : a == "<grid>" ? grid : a;
    return args;
  }

  test::ToolRun Run(const ToolOutput& output, const std::string& out, const test::ToolLimits& limits = {}) {
    return test::RunTool(output.program, Arguments(output, out), {}, limits);
  }

  // The tool started as a process of its own, writing nothing to the test's
  // output; the caller waits for it.
  static pid_t Start(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  // A tile big enough that a run lasts well beyond the moment it is stopped.
  std::string BigTile() {
    DemTileHeader header = bench::FullSizeTileHeader();
    header.NumRow = 2000;
    header.NumCol = 2000;
    return bench::EnsureTile(tmp.Path().string(), "BIG", header);
  }

  test::TempDir tmp;
  std::string tile;
  std::string grid = tmp / "source.grd";
};

// Polls until ready() holds; false when the process ends first or a minute
// passes.
bool WaitUntil(pid_t pid, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// The partial file of out being written, or "" while there is none.
std::string PartialOf(const fs::path& out) {
  const std::string prefix = "." + out.filename().string() + ".partial-";
  for (const std::string& name : Names(out.parent_path())) {
    std::error_code ec;
    if (name.starts_with(prefix) && fs::file_size(out.parent_path() / name, ec) > 0 && !ec) return name;
  }
  return "";
}

// Whether the process holds SIGINT and SIGTERM back from its main thread for
// a thread of its own to take: from then on a stop is the tool's to handle.
bool HandlesStops(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long stops = 1ULL << (SIGINT - 1) | 1ULL << (SIGTERM - 1);
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigBlk:")) return (std::stoull(line.substr(7), nullptr, 16) & stops) == stops;
  return false;
}

// As a user meets it: the limit a shell's ulimit -f sets, and the signal it
// sends at its default (RunTool). Every output, the rasters too, fails as a
// write fails.
TEST_F(ToolOutputs, FileSizeLimitStopsAWriteAndTheEarlierOutputStays) {
  std::vector<ToolOutput> outputs(std::begin(kOutputs), std::end(kOutputs));
  outputs.push_back({"raster", kConvert, {"--quiet", "--raster", "<out>", "--format", "GTiff", "<tile>"}});
  for (const ToolOutput& output : outputs) {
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
  const std::string big = BigTile();
  const std::string out = tmp / "out/big.txt";
  test::WriteFile(out, kEarlier);
  const pid_t pid = Start(kConvert, {"--quiet", "--text", out, big});
  ASSERT_GT(pid, 0);

  // Killed once its partial file has some of the lines.
  std::string partial;
  ASSERT_TRUE(WaitUntil(pid, [&] { return !(partial = PartialOf(out)).empty(); }))
      << "finished before it was killed";
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(test::ReadFile(out), kEarlier);
  // What it may leave: its partial file, plainly named as one.
  for (const std::string& name : Names(tmp / "out"))
    EXPECT_TRUE(name == "big.txt" || name == partial) << name;
}

TEST_F(ToolOutputs, InterruptedRunsRemoveTheirPartialFileAndExitWith128PlusTheSignal) {
  tile = BigTile();
  grid = tmp / "big.grd";
  const test::ToolRun made = test::RunTool(kConvert, {"--quiet", "--grid", grid, tile});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string out = tmp / "out/output";
  for (const ToolOutput& output : kOutputs) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(output.name) + " " + strsignal(signal));
      test::WriteFile(out, kEarlier);
      const pid_t pid = Start(output.program, Arguments(output, out));
      ASSERT_GT(pid, 0);
      // Stopped while at work: a streamed output while its partial file
      // grows, one written at once (nothing stands yet) as soon as the tool
      // takes stops over.
      ASSERT_TRUE(WaitUntil(pid, [&] { return output.writtenAtOnce ? HandlesStops(pid) : !PartialOf(out).empty(); }))
          << "finished before it was interrupted";
      // Held still while the signal is sent, so that it surely comes before
      // the output is complete.
      int status = 0;
      ::kill(pid, SIGSTOP);
      ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      ASSERT_TRUE(WIFSTOPPED(status));
      ASSERT_EQ(test::ReadFile(out), kEarlier) << "finished before it was interrupted";
      ::kill(pid, signal);
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(test::ReadFile(out), kEarlier);
      EXPECT_EQ(Names(tmp / "out"), std::vector<std::string>{"output"});
    }
  }
}

}  // namespace
}  // namespace orolith
