// Kernel filtering of one node and of a block of nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tests/grid/GridTestSupport.h"
#include "grid/GridFile.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// An open grid of 8 columns and 7 rows (unequal, so a swapped row and column
// shows) whose node (row, col) holds row * 10 + col * col: the heights are
// not linear along the rows, so a mean differs from its centre value.
class Filtering : public testing::Test {
 protected:
  static constexpr int Cols = 8;
  static constexpr int Rows = 7;

  void SetUp() override { Reset(); }

  // Back to the original heights.
  void Reset() {
    grid.CloseGSGrid();
    std::vector<std::uint32_t> nodes;
    for (int row = 1; row <= Rows; ++row)
      for (int col = 1; col <= Cols; ++col) nodes.push_back(FloatBits(Height(row, col)));
    grid.GridName = dir / "f.grd";
    WriteFile(grid.GridName, GridBytes(MakeCape(Cols, Rows, 0, Cols - 1, 0, Rows - 1), nodes));
    ASSERT_TRUE(grid.OpenGSGrid());
    grid.GetGridCape();
  }

  static float Height(int row, int col) { return static_cast<float>(row * 10 + col * col); }

  double At(int row, int col) {
    double z;
    grid.Node(row, col, z);
    return z;
  }

  // Every node, row by row.
  std::vector<double> Snapshot() {
    std::vector<double> all;
    for (int row = 1; row <= Rows; ++row)
      for (int col = 1; col <= Cols; ++col) all.push_back(At(row, col));
    return all;
  }

  // Mean of the original heights over rows r0..r1 and columns c0..c1.
  static double MeanOf(int r0, int r1, int c0, int c1) {
    double sum = 0;
    int count = 0;
    for (int row = r0; row <= r1; ++row)
      for (int col = c0; col <= c1; ++col, ++count) sum += Height(row, col);
    return sum / count;
  }

  TempDir dir;
  GridFile grid;
};

const std::vector<double> Ones9(9, 1.0);

TEST_F(Filtering, MeanInsideAndRenormalisedAtTheCorner) {
  grid.GetFiltering(4, 3, Ones9);  // column first
  EXPECT_FLOAT_EQ(At(3, 4), MeanOf(2, 4, 3, 5));
  EXPECT_EQ(At(4, 3), Height(4, 3));

  // Only (1,1), (1,2), (2,1), (2,2) exist around the corner.
  grid.GetFiltering(1, 1, Ones9);
  EXPECT_FLOAT_EQ(At(1, 1), MeanOf(1, 2, 1, 2));

  // The opposite corner sees the same renormalisation.
  grid.GetFiltering(Cols, Rows, Ones9);
  EXPECT_FLOAT_EQ(At(Rows, Cols), MeanOf(Rows - 1, Rows, Cols - 1, Cols));
}

TEST_F(Filtering, WeightLayoutIsColumnOffsetFirst) {
  // A kernel with a single weight copies one node of the window into the
  // centre: weight i*K+j sits at column offset i-K/2 and row offset j-K/2.
  struct Case {
    std::size_t size;
    std::size_t index;
    int rowOffset;
    int colOffset;
  };
  const Case cases[] = {
      {9, 3, -1, 0},   // i=1, j=0: one row below
      {9, 1, 0, -1},   // i=0, j=1: one column to the left
      {9, 8, 1, 1},
      {4, 0, -1, -1},  // K = 2 covers offsets -1 and 0
      {4, 3, 0, 0},
      {16, 7, 1, -1},  // K = 4 covers -2 .. +1; i=1, j=3
      {16, 0, -2, -2},
  };
  const int row = 4, col = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " weights, number " << c.index);
    Reset();
    std::vector<double> kernel(c.size, 0.0);
    kernel[c.index] = 2;
    grid.GetFiltering(col, row, kernel);
    EXPECT_EQ(At(row, col), Height(row + c.rowOffset, col + c.colOffset));
  }
}

TEST_F(Filtering, KernelOfTenUsesItsFirstNineAndStaysUnchanged) {
  const std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> ten = nine;
  ten.push_back(1000);
  const std::vector<double> tenBefore = ten;

  grid.GetFiltering(3, 3, nine);
  grid.GetFiltering(6, 5, nine);
  const double byNine33 = At(3, 3), byNine56 = At(5, 6);
  Reset();
  grid.GetFiltering(3, 3, ten);
  grid.GetFiltering(6, 5, ten);
  EXPECT_EQ(At(3, 3), byNine33);
  EXPECT_EQ(At(5, 6), byNine56);
  EXPECT_NE(byNine33, Height(3, 3));
  EXPECT_EQ(ten, tenBefore);
}

TEST_F(Filtering, SingleWeightKeepsTheNode) {
  grid.GetFiltering(5, 4, std::vector<double>{2.5});
  EXPECT_EQ(At(4, 5), Height(4, 5));
  grid.MatrixFiltering(5, 4, std::vector<double>{0.3, 7, 7});  // K = 1 still
  EXPECT_EQ(Snapshot()[3 * Cols + 4], Height(4, 5));
}

TEST_F(Filtering, BlankCentreIsFilledFromItsNeighbours) {
  grid.SetNode(4, 4, GridBlankStored);
  grid.GetFiltering(4, 4, Ones9);
  const double neighbours = MeanOf(3, 5, 3, 5) * 9 - Height(4, 4);
  EXPECT_FLOAT_EQ(At(4, 4), neighbours / 8);
}

TEST_F(Filtering, FailingDivisionsWriteNothing) {
  const std::vector<double> below = {0, 0, 0, 1, 0, 0, 0, 0, 0};
  const std::vector<double> rowDifference = {0, 0, 0, -1, 0, 1, 0, 0, 0};
  const std::vector<double> before = Snapshot();

  // At row 1 the node below does not exist: 0 / 0.
  EXPECT_THROW(grid.GetFiltering(3, 1, below), orolith::InvalidOpError);
  // Weights summing to zero: x / 0 where the heights differ...
  EXPECT_THROW(grid.GetFiltering(3, 3, rowDifference), orolith::ZeroDivideError);
  // ...and the empty kernel divides 0 by 0.
  try {
    grid.GetFiltering(3, 3, {});
    ADD_FAILURE() << "empty kernel accepted";
  } catch (const orolith::Error& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
  EXPECT_EQ(Snapshot(), before);

  // The block writes only after every division: here the last window of the
  // block, at (6, 6), has no contributing node because (5, 6) is blank.
  grid.SetNode(5, 6, GridBlankStored);
  const std::vector<double> withBlank = Snapshot();
  EXPECT_THROW(grid.MatrixFiltering(5, 5, below), orolith::InvalidOpError);
  EXPECT_THROW(grid.MatrixFiltering(5, 5, rowDifference), orolith::ZeroDivideError);
  // An empty kernel is a block of no nodes.
  EXPECT_NO_THROW(grid.MatrixFiltering(5, 5, {}));
  EXPECT_EQ(Snapshot(), withBlank);
}

TEST_F(Filtering, FlatAreaWithZeroSumKernelIsAnInvalidOperation) {
  const std::vector<double> rowDifference = {0, 0, 0, -1, 0, 1, 0, 0, 0};
  for (int row = 2; row <= 4; ++row) grid.SetNode(row, 3, 7.0f);
  try {
    grid.GetFiltering(3, 3, rowDifference);
    ADD_FAILURE() << "flat area accepted";
  } catch (const orolith::Error& e) {
    EXPECT_STREQ(e.what(), "Invalid floating point operation");
  }
  // At the top row only the node below contributes: a plain copy of it.
  grid.GetFiltering(3, Rows, rowDifference);
  EXPECT_EQ(At(Rows, 3), Height(Rows - 1, 3));
}

TEST_F(Filtering, ResultBeyondSingleRangeOverflows) {
  // Weights 1 and -0.9 sum to 0.1; 1e38 / 0.1 does not fit a 32-bit float.
  grid.SetNode(2, 3, 1e38f);
  grid.SetNode(4, 3, 0.0f);
  try {
    grid.GetFiltering(3, 3, std::vector<double>{0, 0, 0, 1, 0, -0.9, 0, 0, 0});
    ADD_FAILURE() << "overflow accepted";
  } catch (const orolith::Error& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_EQ(At(3, 3), Height(3, 3));
}

TEST_F(Filtering, NodeNumbersBeyondInt32Overflow) {
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  EXPECT_THROW(grid.GetFiltering(1, big, Ones9), orolith::IntegerOverflowError);
  EXPECT_THROW(grid.MatrixFiltering(big, 1, Ones9), orolith::IntegerOverflowError);
}

TEST_F(Filtering, BlockUsesUnfilteredHeightsWhereNodeByNodeDoesNot) {
  const std::vector<double> before = Snapshot();
  grid.MatrixFiltering(5, 4, Ones9);  // block of rows 3..5, columns 4..6
  for (int row = 1; row <= Rows; ++row) {
    for (int col = 1; col <= Cols; ++col) {
      SCOPED_TRACE(testing::Message() << row << "," << col);
      if (row >= 3 && row <= 5 && col >= 4 && col <= 6)
        EXPECT_FLOAT_EQ(At(row, col), MeanOf(row - 1, row + 1, col - 1, col + 1));
      else
        EXPECT_EQ(At(row, col), before[(row - 1) * Cols + (col - 1)]);
    }
  }
  const std::vector<double> byBlock = Snapshot();

  Reset();
  for (int col = 4; col <= 6; ++col)
    for (int row = 3; row <= 5; ++row) grid.GetFiltering(col, row, Ones9);
  EXPECT_EQ(At(3, 4), byBlock[2 * Cols + 3]);  // the first one sees only old heights
  EXPECT_NE(At(5, 6), byBlock[4 * Cols + 5]);  // the last one sees eight new ones
}

TEST_F(Filtering, BlockAtTheBorderSkipsNodesOutsideTheGrid) {
  const std::vector<double> before = Snapshot();
  grid.MatrixFiltering(1, 1, Ones9);
  EXPECT_FLOAT_EQ(At(1, 1), MeanOf(1, 2, 1, 2));
  EXPECT_FLOAT_EQ(At(2, 2), MeanOf(1, 3, 1, 3));
  EXPECT_FLOAT_EQ(At(1, 2), MeanOf(1, 2, 1, 3));
  EXPECT_EQ(At(3, 3), before[2 * Cols + 2]);
}

}  // namespace

}  // namespace orolith
