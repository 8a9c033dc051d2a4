// The window's conversions under a file size limit (ulimit -f) for real: the
// limit set on this process as a shell sets it, the signal that goes with it
// left as the program leaves it. Each conversion fails as a write does, with
// the reason, and leaves no file but the earlier one.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QProgressBar>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

// The soft limit, for as long as it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileSizeLimitWindow : public test::WindowFixture<> {};

TEST_F(FileSizeLimitWindow, EveryConversionFailsAsAWriteAndKeepsTheEarlierFile) {
  LoadTile(test::kSampleTileDir);
  const struct {
    const char* name;
    std::function<void(const std::string&)> convert;
    // The grid tells of a header it cannot write as of a grid it cannot make.
    const char* headerFailure;
  } kinds[] = {
      {"out.txt", [&](const std::string& out) { ConvertToText(out); }, ""},
      {"out.grd", [&](const std::string& out) { EXPECT_TRUE(ConvertToGrid(out)); }, "Error Grid Initialization\n"},
      {"out.tif", [&](const std::string& out) { EXPECT_TRUE(ConvertToRaster(out, 0)); }, ""},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    test::TempDir dir;
    const std::string out = dir / kind.name;
    const std::size_t errorsBefore = dialogs.Errors().size();
    kind.convert(out);
    ASSERT_EQ(dialogs.Errors().size(), errorsBefore) << dialogs.Errors().back();
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(out));
    test::WriteFile(out, "earlier");
    const int beeps = dialogs.Beeps();
    for (const rlim_t limit : {rlim_t{0}, size / 2}) {
      SCOPED_TRACE(limit);
      const std::size_t errors = dialogs.Errors().size();
      {
        FileSizeLimit limited(limit);
        kind.convert(out);
      }
      ASSERT_EQ(dialogs.Errors().size(), errors + 1);
      EXPECT_EQ(dialogs.Errors().back(),
                (limit == 0 ? kind.headerFailure : "") + std::string("Can not write ") + out + ": File too large");
      EXPECT_EQ(test::ReadFile(out), "earlier");
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{kind.name});
      EXPECT_EQ(dialogs.Beeps(), beeps);
      EXPECT_TRUE(Unlocked());
      EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
    }
  }
}

}  // namespace
}  // namespace orolith
