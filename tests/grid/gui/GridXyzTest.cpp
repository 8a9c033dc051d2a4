// A grid as XYZ text: the save dialog, the lines and their order, the number
// pattern with the locale's separator, and the ways it fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/grid/GridTestSupport.h"
#include "grid/GridXyz.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::ReadFile;
using orolith::test::ScriptedDialogs;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// The stored bit pattern of a blank node as these tests write it; nodes holding it give no line.
constexpr std::uint32_t kBlank = 0x7EFFFFEE;

// Open file descriptors of this process: a file left open shows here.
std::ptrdiff_t OpenFiles() {
  // Counts the entries of /proc/self/fd; the iterator's own descriptor is counted on every call
  // alike, so before and after stay comparable.
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

// The locale's separator for one test.
class SeparatorScope {
 public:
  // The separator is restored in the destructor, so later tests see the original one even when an
  // expectation here fails.
  explicit SeparatorScope(char separator) : saved_(orolith::DecimalSeparator()) {
    orolith::SetDecimalSeparator(separator);
  }
  ~SeparatorScope() { orolith::SetDecimalSeparator(saved_); }

 private:
  char saved_;
};

TEST(FormatXyzNumber, PatternZeroPointThousandths) {
  struct Case {
    double v;
    const char* text;
  };
  // Three decimals, halves rounded away from zero, a result of zero printed without sign, and from
  // 1e18 upward an exponent form with only the digits needed.
  const Case cases[] = {
      {1234.5, "1234.500"},
      {-12.3456f, "-12.346"},
      {7, "7.000"},
      {0.4, "0.400"},
      {0.0625, "0.063"},  // exactly halfway: away from zero
      {-0.0625, "-0.063"},
      {2.5625, "2.563"},
      {0.0005, "0.001"},    // just above halfway as a double
      {1.0005, "1.000"},    // just below
      {-0.0004, "0.000"},   // rounds to zero: no sign
      {-0.0, "0.000"},
      {999999999999999872.0, "999999999999999872.000"},  // the largest double below 1e18
      {1e18, "1E18"},
      {-1e30, "-1E30"},
      {1.70141e38, "1.70141E38"},
  };
  // Each case is checked again with ',' in place of every '.', the exponent forms included.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatXyzNumber(c.v, '.'), c.text) << c.v;
    std::string comma = c.text;
    for (char& ch : comma)
      if (ch == '.') ch = ',';
    EXPECT_EQ(FormatXyzNumber(c.v, ','), comma) << c.v;
  }
}

// A 3 x 2 grid at x = 100, 100.5, 101 and y = 200, 200.25 with three values.
std::string ExampleGrid() {
  // Nodes are stored row by row from y 200; three are blank, so only three lines are expected,
  // with -12.3456f rounded to -12.346.
  return GridBytes(MakeCape(3, 2, 100, 101, 200, 200.25),
                   {FloatBits(-12.3456f), FloatBits(7), kBlank, kBlank, kBlank, FloatBits(1234.5f)});
}

// The parameter switches the grid between stream and mapped reading, so each test runs both ways.
class GridToDat : public ::testing::TestWithParam<bool> {
 protected:
  GridToDat() : grid(nullptr) {
    grid.GridName = dir / "g.grd";
    grid.SetMapped(GetParam());
  }
  // Runs the export into out.txt; answers its result.
  bool Export() {
    // The answer is queued before the call because the scripted save dialog pops it when it opens.
    dialogs.saveAnswers.push_back(Out());
    return grid.GridToDatDlg();
  }
  std::string Out() const { return dir / "out.txt"; }

  TempDir dir;
  ScriptedDialogs dialogs;
  TGSGrid grid;
};

TEST_P(GridToDat, WritesEveryValueColumnByColumn) {
  WriteFile(grid.GridName, ExampleGrid());
  ASSERT_TRUE(Export());
  EXPECT_EQ(ReadFile(Out()),
            "100.000,200.000,-12.346\r\n"
            "100.500,200.000,7.000\r\n"
            "101.000,200.250,1234.500\r\n");
  // One beep marks success, and the grid is closed again afterwards.
  EXPECT_EQ(dialogs.Beeps(), 1);
  EXPECT_FALSE(grid.Opened());
}

// Value 10 * col + row shows the order: x is the outer loop, and y climbs within each column.
TEST_P(GridToDat, ColumnsOuterRowsInnerUpward) {
  // Value 10 * col + row at node (row, col), stored row by row.
  WriteFile(grid.GridName, GridBytes(MakeCape(2, 3, 0, 1, 0, 2),
                                     {FloatBits(11), FloatBits(21), FloatBits(12), FloatBits(22),
                                      FloatBits(13), FloatBits(23)}));
  WriteFile(Out(), std::string(500, 'x'));  // replaced without a question
  ASSERT_TRUE(Export());
  EXPECT_EQ(ReadFile(Out()),
            "0.000,0.000,11.000\r\n0.000,1.000,12.000\r\n0.000,2.000,13.000\r\n"
            "1.000,0.000,21.000\r\n1.000,1.000,22.000\r\n1.000,2.000,23.000\r\n");
}

TEST_P(GridToDat, CommaLocaleKeepsTheCommaBetweenFields) {
  SeparatorScope comma(',');
  WriteFile(grid.GridName, ExampleGrid());
  ASSERT_TRUE(Export());
  // The fields stay joined by commas even when the decimal separator is a comma as well.
  EXPECT_EQ(ReadFile(Out()),
            "100,000,200,000,-12,346\r\n"
            "100,500,200,000,7,000\r\n"
            "101,000,200,250,1234,500\r\n");
}

TEST_P(GridToDat, AllBlankGridGivesAnEmptyFileAndStillSucceeds) {
  WriteFile(grid.GridName, GridBytes(MakeCape(2, 2, 0, 1, 0, 1), {kBlank, kBlank, kBlank, kBlank}));
  // All nodes blank: the file is still created, empty, and the export counts as done.
  ASSERT_TRUE(Export());
  EXPECT_TRUE(std::filesystem::exists(Out()));
  EXPECT_EQ(std::filesystem::file_size(Out()), 0u);
  EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST_P(GridToDat, SaveDialogAndCancel) {
  struct Case {
    std::string gridName, initialName;
  };
  // The initial name changes only what follows the last dot in the file name, and adds .txt when
  // there is none, even if the folder's name holds a dot.
  const Case cases[] = {
      {dir / "g.grd", dir / "g.txt"},
      {"/data/a.b/tile.v2.grd", "/data/a.b/tile.v2.txt"},
      {"/data/a.b/tile", "/data/a.b/tile.txt"},
  };
  for (const Case& c : cases) {
    grid.GridName = c.gridName;
    dialogs.fileDialogs.clear();
    // No queued answer means the dialog is cancelled: false, no beep, and no file left in the
    // folder.
    EXPECT_FALSE(grid.GridToDatDlg());  // no answer queued: cancelled
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    const auto& o = dialogs.fileDialogs[0];
    EXPECT_EQ(o.filter, "ASCII Text File (*.txt)|*.txt|All Files|*.*");
    EXPECT_EQ(o.defaultExt, "txt");
    EXPECT_EQ(o.initialName, c.initialName);
    EXPECT_FALSE(o.overwritePrompt);
    EXPECT_TRUE(o.title.empty());
  }
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_FALSE(grid.Opened());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

// The text file is created first, so a folder that is missing raises before the grid is opened.
TEST_P(GridToDat, TextFileThatCannotBeCreatedRaisesBeforeTheGridIsOpened) {
  WriteFile(grid.GridName, ExampleGrid());
  const std::string path = dir / "missing/out.txt";
  dialogs.saveAnswers.push_back(path);
  try {
    grid.GridToDatDlg();
    ADD_FAILURE() << "no error";
  } catch (const orolith::FileError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_FALSE(grid.Opened());
  EXPECT_EQ(dialogs.Beeps(), 0);
}

// /dev/full accepts the open but fails every write.
TEST_P(GridToDat, FailedWritesCloseBothFilesAndRaise) {
  // 3600 lines: more than the text buffer, so the first failure comes in
  // the middle of the loop.
  WriteFile(grid.GridName, GridBytes(MakeCape(60, 60, 0, 59, 0, 59), std::vector<std::uint32_t>(3600, FloatBits(1))));
  dialogs.saveAnswers.push_back("/dev/full");
  const auto filesBefore = OpenFiles();
  try {
    grid.GridToDatDlg();
    ADD_FAILURE() << "no error";
  } catch (const orolith::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(grid.Opened());
  // An unchanged descriptor count shows both the grid and the text file were closed on the error
  // path.
  EXPECT_EQ(OpenFiles(), filesBefore);
  EXPECT_EQ(dialogs.Beeps(), 0);
}

// The parameter names each instance Stream or Mapped.
INSTANTIATE_TEST_SUITE_P(StreamAndMapped, GridToDat, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mapped" : "Stream"; });

// A grid that cannot be mapped makes the export return false without creating a new text file or
// touching an existing one, and without a beep.
TEST(GridToDatMapped, GridThatCannotBeMappedLeavesAnEarlierTextFile) {
  TempDir dir;
  ScriptedDialogs dialogs;
  TGSGrid grid(nullptr);
  grid.GridName = dir / "empty.grd";
  WriteFile(grid.GridName, "");  // an empty file has nothing to map
  grid.SetMapped(true);
  dialogs.saveAnswers.push_back(dir / "new.txt");
  EXPECT_FALSE(grid.GridToDatDlg());
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
  WriteFile(dir / "out.txt", "an earlier text");
  dialogs.saveAnswers.push_back(dir / "out.txt");
  EXPECT_FALSE(grid.GridToDatDlg());
  EXPECT_EQ(test::ReadFile(dir / "out.txt"), "an earlier text");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_FALSE(grid.Opened());
}

}  // namespace

}  // namespace orolith
