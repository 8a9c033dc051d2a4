// Grid files that are broken in the ways files break, opened by the grid
// engine in stream and in mapped mode. Each row says what every step must
// answer (the same in both modes) and proves that reading never changes the
// file and never reads outside it (the sanitizer build watches the latter).
// orolith-grid's xyz command on the same file says what the engine says.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "grid/GSGridTypes.h"
#include "tests/grid/GridTestSupport.h"
#include "grid/GridFile.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

// A grid file: id, counts, bounds, height range 0 to 0, nodes.
std::string GridBytes(const char* id, std::uint16_t cols, std::uint16_t rows, double minX, double maxX,
                      double minY, double maxY, const std::vector<float>& nodes) {
  rcGridCape cape;
  cape.NumCol = cols;
  cape.NumRow = rows;
  cape.MinX = minX;
  cape.MaxX = maxX;
  cape.MinY = minY;
  cape.MaxY = maxY;
  std::vector<std::uint32_t> bits;
  for (float z : nodes) bits.push_back(gridtest::FloatBits(z));
  return gridtest::GridBytes(cape, bits, id);
}

std::string GoodGrid() { return GridBytes("DSBB", 2, 2, 0, 1, 0, 1, {1, 2, 3, 4}); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct BadGrid {
  const char* name;
  std::function<std::string()> bytes;
  bool isGrid;             // TestGrid
  std::string capeError;   // GetGridCape's error, empty when it reads the header
  int nodesWithValue;      // Node true over the grid and its border (small grids)
  std::string farCorner;   // Node(NumRow, NumCol): "value", "missing" or the error
  std::string xyz;         // the XYZ export: its lines, or its error
  // orolith-grid xyz: the message it ends with (exit status 1), "<path>"
  // standing for the grid's path; empty: it writes the export's lines.
  std::string tool;
  // The file ends before MaxY: the record keeps what it held (read headers).
  bool keepsMaxY = false;
  std::optional<double> stepX = std::nullopt;  // as derived by a header that reads
};

const std::vector<BadGrid>& BadGrids() {
  static const std::vector<BadGrid> rows = {
      {"FewerThan56Bytes", [] { return GoodGrid().substr(0, 14); }, true, "", 0, "missing", "", "", true},
      {"OnlyTheId", [] { return std::string("DSBB"); }, true, "", 0, "missing", "", "", true},
      {"WrongId", [] { return GridBytes("DSRB", 2, 2, 0, 1, 0, 1, {1, 2, 3, 4}); }, false, "", 4, "value",
       "0.000,0.000,1.000\r\n0.000,1.000,3.000\r\n1.000,0.000,2.000\r\n1.000,1.000,4.000\r\n", "Grid <path> is not GS Surfer 6 binar"},
      // The step's divisor is -1: no error, a negative step.
      {"NoColumns", [] { return GridBytes("DSBB", 0, 3, 2, 5, 0, 1, {}); }, true, "", 0, "missing", "", "", false, -3},
      {"OneColumn", [] { return GridBytes("DSBB", 1, 3, 0, 1, 0, 1, {1, 2, 3}); }, true,
       "Floating point division by zero", 3, "value", "Floating point division by zero", "Floating point division by zero"},
      {"OneColumnOnOneLine", [] { return GridBytes("DSBB", 1, 3, 5, 5, 0, 1, {1, 2, 3}); }, true,
       "Invalid floating point operation", 3, "value", "Invalid floating point operation", "Invalid floating point operation"},
      {"OneRow", [] { return GridBytes("DSBB", 3, 1, 0, 5, 0, 1, {1, 2, 3}); }, true,
       "Floating point division by zero", 3, "value", "Floating point division by zero", "Floating point division by zero"},
      {"Claims65535By65535Nodes", [] { return GridBytes("DSBB", 65535, 65535, 0, 1, 0, 1, {1, 2}); }, true, "",
       -1, "Integer overflow", "Integer overflow", "Integer overflow"},
      {"NaNBounds", [] { return GridBytes("DSBB", 2, 2, kNaN, 1, 0, kNaN, {1, 2, 3, 4}); }, true,
       "Invalid floating point operation", 4, "value", "Invalid floating point operation", "Invalid floating point operation"},
      // Four nodes and half of the fifth.
      {"TruncatedInTheNodes", [] { return GridBytes("DSBB", 3, 3, 0, 2, 0, 2, {1, 2, 3, 4, 5}).substr(0, 56 + 18); },
       true, "", 4, "missing", "0.000,0.000,1.000\r\n0.000,1.000,4.000\r\n1.000,0.000,2.000\r\n2.000,0.000,3.000\r\n", "",
       false, 1},
  };
  return rows;
}

// Test names and failure messages show the row by its name.
void PrintTo(const BadGrid& row, std::ostream* os) { *os << row.name; }

// Open file descriptors of this process: a file left open shows here.
std::ptrdiff_t OpenFiles() { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); }

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

class BadGridFile : public ::testing::TestWithParam<std::tuple<BadGrid, bool>> {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
};

TEST_P(BadGridFile, AnswersAsDocumentedAndIsNotChanged) {
  const auto& [row, mapped] = GetParam();
  const std::string bytes = row.bytes();
  const std::string path = tmp / "bad.grd";
  const std::string text = tmp / "bad.txt";
  test::WriteFile(path, bytes);
  const auto filesBefore = OpenFiles();

  GridFile grid;
  grid.GridName = path;
  grid.SetMapped(mapped);
  ASSERT_TRUE(grid.OpenGSGrid());
  EXPECT_EQ(grid.TestGrid(), row.isGrid);
  grid.Cape.MaxY = 77;
  EXPECT_EQ(ErrorOf([&] { grid.GetGridCape(); }), row.capeError);
  if (row.capeError.empty()) {
    EXPECT_EQ(+grid.Cape.MaxY == 77, row.keepsMaxY) << grid.Cape.MaxY;
  }
  if (row.stepX) {
    EXPECT_EQ(+grid.Cape.StepX, *row.stepX);
  }

  const std::int32_t numRow = grid.Cape.NumRow, numCol = grid.Cape.NumCol;
  double z = 0;
  if (row.nodesWithValue >= 0) {
    int withValue = 0;
    for (std::int32_t r = 0; r <= numRow + 1; ++r)
      for (std::int32_t c = 0; c <= numCol + 1; ++c) withValue += grid.Node(r, c, z);
    EXPECT_EQ(withValue, row.nodesWithValue);
  }
  std::string farCorner;
  z = 0;
  const std::string error = ErrorOf([&] { farCorner = grid.Node(numRow, numCol, z) ? "value" : "missing"; });
  EXPECT_EQ(error.empty() ? farCorner : error, row.farCorner);
  if (farCorner == "missing") {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(z), std::bit_cast<std::uint64_t>(GridBlankPreset));
  }
  if (!row.capeError.empty()) {
    // A header the engine cannot place is refused by every point operation.
    EXPECT_NE(ErrorOf([&] { grid.NodeXY(0.5, 0.5, z); }), "");
  }
  if (mapped && row.nodesWithValue >= 0) {
    // A mapped write to a node the file does not hold (wholly or in part) is
    // dropped like one outside the grid: the file below stays as it was.
    for (std::int32_t r = 1; r <= numRow; ++r)
      for (std::int32_t c = 1; c <= numCol; ++c) {
        if (grid.Node(r, c, z)) continue;
        grid.SetNode(r, c, 9.0f);
        EXPECT_FALSE(grid.Node(r, c, z)) << r << "," << c;
      }
    grid.UpDateGSGrid();
  }
  grid.CloseGSGrid();

  // The export opens the grid itself; its text is what it wrote, or the
  // error it gave, an earlier text kept (both files closed either way).
  test::WriteFile(text, "an earlier text");
  std::string xyz;
  const std::string xyzError = ErrorOf([&] {
    ASSERT_TRUE(grid.WriteXyzFile(text));
    xyz = test::ReadFile(text);
  });
  EXPECT_EQ(xyzError.empty() ? xyz : xyzError, row.xyz);
  if (!xyzError.empty()) {
    EXPECT_EQ(test::ReadFile(text), "an earlier text");
  }
  EXPECT_FALSE(grid.Opened());
  EXPECT_EQ(OpenFiles(), filesBefore);

  EXPECT_EQ(test::ReadFile(path), bytes);
  EXPECT_TRUE(dialogs.Boxes().empty());

  const std::string toolText = tmp / "tool.txt";
  std::vector<std::string> args = {"xyz", path, toolText};
  if (mapped) args.push_back("--mapped");
  const test::ToolRun run = test::RunTool(OROLITH_GRID_TOOL, args);
  if (row.tool.empty()) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::ReadFile(toolText), xyz);
  } else {
    EXPECT_EQ(run.status, 1);
    std::string message = row.tool;
    if (const auto at = message.find("<path>"); at != std::string::npos) message.replace(at, 6, path);
    EXPECT_EQ(run.err, "orolith-grid: " + message + "\n");
  }
  EXPECT_EQ(test::ReadFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadGridFile, ::testing::Combine(::testing::ValuesIn(BadGrids()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Mapped" : "Stream");
                         });

}  // namespace
}  // namespace orolith
