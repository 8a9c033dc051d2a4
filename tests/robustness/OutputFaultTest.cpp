// Every operation that writes a whole file, under failing file calls: the
// n-th write of the output failing for want of space (the first, one in the
// middle, the last), its creation, its close and its final move failing, and
// interruptions and short writes at random. The outcome is either the whole
// file with the bytes of a clean run, or the earlier file exactly as it was;
// no partial file is left; the user is told once, with the file's name and
// the system's reason; the window comes back, without beeps or a records
// message.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "grid/gui/ImageControl.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::Call;

const std::string kSampleDir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// What the user met in one run.
struct Seen {
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  int beeps = 0;
  bool windowBack = true;
};

class OutputFaults;

struct OutputPath {
  const char* name;
  const char* file;  // the output's name in the test directory
  std::function<void(OutputFaults&, test::ScriptedDialogs&, const std::string& out, Seen&)> run;
};

class OutputFaults : public ::testing::TestWithParam<OutputPath> {
 public:
  // A tile big enough for every output to take several writes.
  void SetUp() override {
    SetDecimalSeparator('.');
    DemTileHeader header = bench::FullSizeTileHeader();
    header.NumRow = 400;
    header.NumCol = 1500;
    test::LoadTile(form, bench::EnsureTile(tmp.Path().string(), "TILE", header));
  }

  bool Unlocked() const { return test::Unlocked(form); }

  // A grid of the tile's heights, the source of the component's outputs.
  std::string SourceGrid() {
    const std::string path = tmp / "source.grd";
    if (fs::exists(path)) return path;
    test::ScriptedDialogs dialogs;
    dialogs.saveAnswers.push_back(path);
    form.ToGSGrid1Click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 60000));
    QCoreApplication::processEvents();
    return path;
  }

  Seen Run(const std::string& out) {
    test::ScriptedDialogs dialogs;
    Seen seen;
    try {
      GetParam().run(*this, dialogs, out, seen);
    } catch (const std::exception& e) {
      // What the application's error handler would show.
      seen.errors.push_back(e.what());
    }
    for (const test::ShownBox& box : dialogs.Boxes())
      (box.kind == "error" ? seen.errors : seen.messages).push_back(box.text);
    seen.beeps = dialogs.Beeps();
    return seen;
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir tmp;
  TForm1 form;
};

// A text conversion of every second row, from the menu, as a click runs it.
void TextConversion(OutputFaults& f, test::ScriptedDialogs& dialogs, const std::string& out, Seen& seen) {
  dialogs.saveAnswers.push_back(out);
  f.form.Saveas1Click();
  dialogs.inputAnswers = {std::string("1"), std::string("0")};
  QTimer::singleShot(0, f.form.ToASCII, &QAction::trigger);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.form.ConversionRunning(); }, 60000));
  QCoreApplication::processEvents();
  seen.windowBack = f.form.Process1->menuAction()->isEnabled() && f.form.Panel2->isVisibleTo(&f.form);
}

void GridConversion(OutputFaults& f, test::ScriptedDialogs& dialogs, const std::string& out, Seen& seen) {
  dialogs.saveAnswers.push_back(out);
  f.form.ToGSGrid1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.form.ConversionRunning(); }, 60000));
  QCoreApplication::processEvents();
  seen.windowBack = f.form.Process1->menuAction()->isEnabled() && f.form.Panel2->isVisibleTo(&f.form);
}

void XyzExport(OutputFaults& f, test::ScriptedDialogs& dialogs, const std::string& out, Seen&) {
  TGSGrid grid(nullptr);
  grid.GridName = f.SourceGrid();
  dialogs.saveAnswers.push_back(out);
  grid.GridToDatDlg();
}

void ImageOutput(OutputFaults& f, test::ScriptedDialogs&, const std::string& out, Seen&) {
  TGSGrid grid(nullptr);
  grid.GridName = f.SourceGrid();
  ASSERT_TRUE(grid.OpenGSGrid());
  grid.GetGridCape();
  ImageControl image;
  grid.ImageGrid(image, 1, false, 50);
  grid.CloseGSGrid();
  image.SaveToFile(out);
}

void PrintTo(const OutputPath& path, std::ostream* os) { *os << path.name; }

const OutputPath kPaths[] = {
    {"TextConversion", "out.txt", TextConversion},
    {"GridConversion", "out.grd", GridConversion},
    {"XyzExport", "out.xyz", XyzExport},
    {"Image", "out.png", ImageOutput},
};

struct Fault {
  const char* name;
  Call call;
  // Which call of the output's: 1 the first; 0 one in the middle; -1 the last.
  int nth;
  int errnum;
};

TEST_P(OutputFaults, WholeNewFileOrTheEarlierOneUntouched) {
  const OutputPath& path = GetParam();
  const std::string out = tmp / path.file;
  SourceGrid();

  // A clean run, counting the output's writes.
  int writes = 0, headerWrites = 0;
  std::string clean;
  {
    test::ScriptedCalls calls;
    const Seen seen = Run(out);
    ASSERT_TRUE(seen.errors.empty()) << seen.errors.front();
    writes = calls.MadeOn(path.file, Call::Write);
    headerWrites = calls.MadeOn(path.file, Call::Pwrite);
    clean = test::ReadFile(out);
  }
  ASSERT_GT(writes, 0);
  const std::vector<std::string> entries = Entries();

  const std::string earlier = "an earlier output";
  const Fault faults[] = {
      {"no room to create", Call::Open, 1, ENOSPC},
      {"first write", Call::Write, 1, ENOSPC},
      {"middle write", Call::Write, 0, ENOSPC},
      {"last write", headerWrites > 0 ? Call::Pwrite : Call::Write, -1, ENOSPC},
      {"close", Call::Close, 1, EIO},
      {"rename", Call::Rename, 1, EIO},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    test::WriteFile(out, earlier);
    Seen seen;
    {
      test::ScriptedCalls calls;
      const int last = fault.call == Call::Pwrite ? headerWrites : writes;
      calls.FailOn(path.file, fault.call, fault.nth == 0 ? (last + 1) / 2 : fault.nth < 0 ? last : fault.nth,
                   fault.errnum);
      seen = Run(out);
      EXPECT_GE(calls.MadeOn(path.file, fault.call), 1);
    }
    EXPECT_EQ(test::ReadFile(out), earlier);
    EXPECT_EQ(Entries(), entries);
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_NE(seen.errors[0].find(out), std::string::npos) << seen.errors[0];
    EXPECT_NE(seen.errors[0].find(std::strerror(fault.errnum)), std::string::npos) << seen.errors[0];
    EXPECT_TRUE(seen.messages.empty());
    EXPECT_EQ(seen.beeps, 0);
    EXPECT_TRUE(seen.windowBack);
  }

  for (unsigned seed : {7u, 8u}) {
    SCOPED_TRACE(seed);
    test::WriteFile(out, earlier);
    Seen seen;
    {
      test::ScriptedCalls calls;
      calls.Interrupt(seed);
      seen = Run(out);
    }
    EXPECT_TRUE(seen.errors.empty());
    EXPECT_EQ(test::ReadFile(out), clean);
    EXPECT_EQ(Entries(), entries);
  }
  EXPECT_TRUE(Unlocked());
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputFaults, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orolith
