// Node access by index and by point, rows and columns, the height range and
// header comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/grid/GridTestSupport.h"
#include "grid/GridFile.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::ReadFile;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// An open 4-column, 3-row grid with MinX = MinY = 0 and unit steps; node
// (Row, Col) holds Row * 10 + Col unless listed as blank.
class OpenGrid : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::vector<std::uint32_t> nodes;
    for (int row = 1; row <= 3; ++row)
      for (int col = 1; col <= 4; ++col)
        nodes.push_back(IsBlank(row, col) ? 0x7EFFFFEEu : FloatBits(static_cast<float>(row * 10 + col)));
    grid.GridName = dir / "n.grd";
    WriteFile(grid.GridName, GridBytes(MakeCape(4, 3, 0, 3, 0, 2), nodes));
    grid.SetMapped(GetParam());
    ASSERT_TRUE(grid.OpenGSGrid());
    grid.GetGridCape();
  }
  static bool IsBlank(int row, int col) { return (row == 2 && col == 3) || (row == 3 && col == 1); }

  TempDir dir;
  GridFile grid;
};

INSTANTIATE_TEST_SUITE_P(Modes, OpenGrid, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mapped" : "Stream"; });

TEST_P(OpenGrid, NodeByIndexInsideOutsideAndBlank) {
  double z = 0;
  EXPECT_TRUE(grid.Node(1, 1, z));
  EXPECT_EQ(z, 11);
  EXPECT_TRUE(grid.Node(3, 4, z));
  EXPECT_EQ(z, 34);
  for (auto [row, col] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{4, 1}, std::pair{1, 5}, std::pair{-1, -1}}) {
    z = 0;
    EXPECT_FALSE(grid.Node(row, col, z)) << row << "," << col;
    EXPECT_EQ(Bits(z), 0x47DFFFFDBD19D02Cull);
  }
  EXPECT_FALSE(grid.Node(2, 3, z));  // blank: the stored value, widened
  EXPECT_EQ(z, 1.701410009187828e38);
}

TEST_P(OpenGrid, SetNodeOutsideTheGridChangesNothing) {
  std::string before = ReadFile(grid.GridName);
  for (auto [row, col] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{4, 1}, std::pair{1, 5}})
    grid.SetNode(row, col, 5.0f);
  grid.UpDateGSGrid();
  grid.CloseGSGrid();
  EXPECT_EQ(ReadFile(grid.GridName), before);
}

// Whole rows go out as the same bytes as node by node; rows beyond the grid
// are left out.
TEST_P(OpenGrid, SetNodeRowsWritesWhatSetNodeWould) {
  TempDir other;
  GridFile byNode;
  byNode.GridName = other / "m.grd";
  WriteFile(byNode.GridName, ReadFile(grid.GridName));
  byNode.SetMapped(GetParam());
  ASSERT_TRUE(byNode.OpenGSGrid());
  byNode.GetGridCape();
  // Rows 0 .. 4, of which 1 .. 3 exist; then row 2 once more on its own.
  std::vector<float> rows(5 * 4);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(100 + i);
  grid.SetNodeRows(0, 5, rows.data());
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 4; ++col) byNode.SetNode(row, col, rows[row * 4 + (col - 1)]);
  const float single[4] = {-1, -2, -3, -4};
  grid.SetNodeRow(2, single);
  for (int col = 1; col <= 4; ++col) byNode.SetNode(2, col, single[col - 1]);
  grid.UpDateGSGrid();
  grid.CloseGSGrid();
  byNode.UpDateGSGrid();
  byNode.CloseGSGrid();
  EXPECT_EQ(ReadFile(grid.GridName), ReadFile(byNode.GridName));
}

TEST_P(OpenGrid, BlankAndNanRules) {
  struct Case {
    std::uint32_t bits;
    bool value;
  };
  const Case cases[] = {
      {FloatBits(1.7e38f), true},            // 0x7EFFC99E, just below 1.7e38 as a double
      {0x7EFFC99Fu, false},                  // the next float is above the threshold
      {0x7EFFFFEEu, false},                  // the blanking value
      {0x7FC00000u, false},                  // NaN
      {FloatBits(-INFINITY), true},          // very low, but a value
      {FloatBits(INFINITY), false},
      {FloatBits(-1e30f), true},
  };
  for (const Case& c : cases) {
    grid.SetNode(1, 2, FloatFromBits(c.bits));
    double z;
    EXPECT_EQ(grid.Node(1, 2, z), c.value) << std::hex << c.bits;
    if (!std::isnan(z)) {
      EXPECT_EQ(z, static_cast<double>(FloatFromBits(c.bits)));
    }
  }
  grid.SetNode(1, 2, GridBlankStored);  // storing the blanking value blanks the node
  double z;
  EXPECT_FALSE(grid.Node(1, 2, z));
}

TEST_P(OpenGrid, PointsMapToTheNodeAtOrBelow) {
  struct Case {
    double x, y;
    bool found;
    double z;
  };
  const Case cases[] = {
      {0, 0, true, 11},      {-0.5, 0, true, 11},  // less than a step below MinX: column 1
      {-1, 0, false, 0},     {3, 0, true, 14},     // the last column is accepted
      {3.99, 0, true, 14},   {4, 0, false, 0},     {2.9, 1.5, false, 0},  // node (2,3) is blank
      {1.2, 2.7, true, 32},  {0, 2, false, 0},  // (3,1) is blank
      {0.5, -0.99, true, 11}, {0.5, 3, false, 0},
  };
  for (const Case& c : cases) {
    double z = 0;
    EXPECT_EQ(grid.NodeXY(c.x, c.y, z), c.found) << c.x << "," << c.y;
    if (c.found) {
      EXPECT_EQ(z, c.z) << c.x << "," << c.y;
    } else if (c.x < -0.999 || c.x >= 4 || c.y >= 3) {
      EXPECT_EQ(Bits(z), Bits(GridBlankPreset));  // off the grid: the preset stays
    }
  }
  EXPECT_TRUE(grid.SetNodeXY(3, 2, 99.0f));
  EXPECT_FALSE(grid.SetNodeXY(4, 2, 99.0f));
  double z;
  EXPECT_TRUE(grid.Node(3, 4, z));
  EXPECT_EQ(z, 99);
}

TEST_P(OpenGrid, XYToRowColNamesTheCellByItsLowerLeftNode) {
  struct Case {
    double x, y;
    bool inside;
    int row, col;  // what the outputs hold afterwards (row -7 = untouched)
  };
  const Case cases[] = {
      {0, 0, true, 1, 1},     {2.99, 1.99, true, 2, 3},  {-0.5, 0.5, true, 1, 1},
      {3, 0.5, false, -7, 4},  // the last column starts no cell; Row untouched
      {10, 0.5, false, -7, 11},                          // Col written at once
      {0.5, 2, false, 3, 1},   {-1, 0.5, false, -7, 0},
  };
  for (const Case& c : cases) {
    int row = -7, col = -7;
    EXPECT_EQ(grid.XYToRowCol(c.x, c.y, row, col), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
  }
}

TEST_P(OpenGrid, PointArithmeticErrors) {
  double z;
  int row = 0, col = 0;
  EXPECT_THROW(grid.NodeXY(1e12, 0, z), orolith::RangeCheckError);
  EXPECT_THROW(grid.XYToRowCol(0, -1e12, row, col), orolith::RangeCheckError);
  EXPECT_THROW(grid.NodeXY(std::nan(""), 0, z), orolith::InvalidOpError);
  EXPECT_THROW(grid.SetNodeXY(1e30, 0, 1.0f), orolith::InvalidOpError);  // beyond 64 bits
  grid.Cape.StepX = 0;
  EXPECT_THROW(grid.NodeXY(1, 0, z), orolith::ZeroDivideError);
  EXPECT_THROW(grid.NodeXY(0, 0, z), orolith::InvalidOpError);
}

TEST_P(OpenGrid, NodePositionBeyondIntegerRangeOverflows) {
  grid.Cape.NumCol = 65535;
  grid.Cape.NumRow = 65535;
  double z;
  EXPECT_TRUE(grid.Node(1, 2, z));  // still reachable
  // Node (8193, 8178) sits at 56 + 4 * (8192 * 65535 + 8177) = 2^31 - 4.
  EXPECT_FALSE(grid.Node(8193, 8178, z));  // fits, but lies past the end of the file
  EXPECT_EQ(Bits(z), Bits(GridBlankPreset));
  EXPECT_THROW(grid.Node(8193, 8179, z), orolith::IntegerOverflowError);
  EXPECT_THROW(grid.SetNode(65535, 65535, 1.0f), orolith::IntegerOverflowError);
}

TEST_P(OpenGrid, CoordinatesOfNodes) {
  grid.Cape.MinX = 100;
  grid.Cape.StepX = 0.5;
  grid.Cape.MinY = 200;
  grid.Cape.StepY = 0.25;
  double x, y;
  grid.GetCoordinates(1, 1, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  grid.GetCoordinates(2, 3, x, y);
  EXPECT_EQ(x, 101);
  EXPECT_EQ(y, 200.25);
  grid.GetCoordinates(0, -1, x, y);  // no range test
  EXPECT_EQ(x, 99);
  EXPECT_EQ(y, 199.75);
}

TEST_P(OpenGrid, RowsAndColumnsListTheNodesWithValues) {
  std::vector<XYZData> list = {{1, 2, 3}};
  grid.GetRow(2, list);
  ASSERT_EQ(list.size(), 3u);  // (2,3) is blank
  const double rowX[] = {0, 1, 3}, rowZ[] = {21, 22, 24};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].X, rowX[i]);
    EXPECT_EQ(list[i].Y, 1);
    EXPECT_EQ(list[i].Z, rowZ[i]);
  }
  grid.GetCol(1, list);
  ASSERT_EQ(list.size(), 2u);  // (3,1) is blank
  EXPECT_EQ(list[0].X, 0);
  EXPECT_EQ(list[0].Y, 0);
  EXPECT_EQ(list[0].Z, 11);
  EXPECT_EQ(list[1].Y, 1);
  EXPECT_EQ(list[1].Z, 21);
  for (int outside : {0, 4}) {
    list = {{1, 2, 3}};
    grid.GetRow(outside, list);
    EXPECT_TRUE(list.empty());
  }
  list = {{1, 2, 3}};
  grid.GetCol(5, list);
  EXPECT_TRUE(list.empty());
}

TEST_P(OpenGrid, HeightRangeFromAllNodes) {
  grid.SetNode(1, 1, -3.5f);
  grid.SetNode(3, 4, 1.7e38f);  // the largest value that is not blank
  grid.GetAndSetMiniMaxCape();
  grid.GetGridCape();
  EXPECT_EQ(+grid.Cape.MinZ, -3.5);
  EXPECT_EQ(+grid.Cape.MaxZ, static_cast<double>(1.7e38f));

  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 4; ++col) grid.SetNode(row, col, GridBlankStored);
  grid.GetAndSetMiniMaxCape();
  EXPECT_EQ(+grid.Cape.MinZ, -3.5);  // the record follows only on the next read
  grid.UpDateGSGrid();
  grid.CloseGSGrid();
  std::string bytes = ReadFile(grid.GridName);
  EXPECT_EQ(F64At(bytes, 40), 1e38);
  EXPECT_EQ(F64At(bytes, 48), -1e38);
}

TEST(GridCapes, EqualToTheLastBitExceptTheHeightRange) {
  GridFile grid;
  grid.Cape = MakeCape(4, 3, 0.1, 0.7, -5, 5);
  rcGridCape other = grid.Cape;
  other.MinZ = 123;
  other.MaxZ = -9;
  EXPECT_TRUE(grid.IsEqualCapes(other));
  auto next = [](double v) { return std::nextafter(v, 1e300); };
  std::vector<rcGridCape> differing(8, grid.Cape);
  differing[0].NumCol = 5;
  differing[1].NumRow = 2;
  differing[2].MinX = next(differing[2].MinX);
  differing[3].MaxX = next(differing[3].MaxX);
  differing[4].MinY = next(differing[4].MinY);
  differing[5].MaxY = next(differing[5].MaxY);
  differing[6].StepX = next(differing[6].StepX);
  differing[7].StepY = next(differing[7].StepY);
  for (std::size_t i = 0; i < differing.size(); ++i) EXPECT_FALSE(grid.IsEqualCapes(differing[i])) << i;
}

}  // namespace

}  // namespace orolith
