#include "conversion/SelectionWindow.h"

#include <gtest/gtest.h>

#include "platform/Checked.h"
#include "platform/Errors.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

using test::WorkedExampleHeader;

DemTileHeader WorkedExample() { return WorkedExampleHeader(); }

// The spin edits' values at the whole tile: the edges rounded to 32 bits.
constexpr float kTop = 89.99583333333334f;
constexpr float kBottom = 39.99583333333334f;
constexpr float kWest = -139.99583333333334f;
constexpr float kEast = -99.99583333333334f;

// The quotients are -0.000122 and 5999.99988 for the rows: the bottom edge
// lies a float's hair above the last row's southern neighbour, which the
// grid conversion's exclusive last index needs to reach.
TEST(SelectionWindow, WholeTile) {
  const SelectionWindow w = ComputeSelectionWindow(WorkedExample(), kTop, kBottom, kWest, kEast);
  EXPECT_EQ(w.FirstRow, 1);
  EXPECT_EQ(w.LastRow, 6001);
  EXPECT_EQ(w.FirstCol, 1);
  EXPECT_EQ(w.LastCol, 4801);
  const SelectionSize s = ComputeSelectionSize(WorkedExample(), kTop, kBottom, kWest, kEast);
  EXPECT_EQ(s.Rows, 6000);
  EXPECT_EQ(s.Cols, 4800);
  EXPECT_EQ(s.Points, 28800000);
}

TEST(SelectionWindow, SteppingTheNorthernEdgeDown) {
  // The northern edge as the spin edit holds it after 0, 1, 2 and 3 steps
  // down from the top; the first step's quotient is 0.99963: one row, not none.
  const struct {
    float lat1;
    int firstRow;
  } steps[] = {{89.99583435058594f, 1}, {89.98750305175781f, 2}, {89.97917175292969f, 3}, {89.97084045410156f, 4}};
  for (const auto& step : steps)
    EXPECT_EQ(ComputeSelectionWindow(WorkedExample(), step.lat1, kBottom, kWest, kEast).FirstRow, step.firstRow)
        << step.lat1;
}

TEST(SelectionWindow, LastIndexOnePastTheTile) {
  DemTileHeader h = WorkedExample();
  h.UpperLeftLon = -59.99583333333334;
  const float east = -19.9958324432373f;
  EXPECT_EQ(ComputeSelectionWindow(h, kTop, kBottom, -59.99583333333334f, east).LastCol, 4801);
  EXPECT_EQ(ComputeSelectionSize(h, kTop, kBottom, -59.99583333333334f, east).Cols, 4800);
}

TEST(SelectionWindow, AnEdgeTypedOnASamplePositionSelectsThatSample) {
  DemTileHeader h = WorkedExample();
  h.UpperLeftLon = -69.8 - 16 * h.StepLon;  // column 17 lies at -69.8
  // -69.8f lies 3e-6 east of it: the quotient is -15.9996.
  EXPECT_EQ(ComputeSelectionWindow(h, kTop, kBottom, -69.8f, kEast).FirstCol, 17);
  // A deliberate edge between two samples is truncated as before.
  const float between = static_cast<float>(-69.8 + 0.4 * h.StepLon);
  EXPECT_EQ(ComputeSelectionWindow(h, kTop, kBottom, between, kEast).FirstCol, 17);
  const float beforeNext = static_cast<float>(-69.8 + 0.98 * h.StepLon);
  EXPECT_EQ(ComputeSelectionWindow(h, kTop, kBottom, beforeNext, kEast).FirstCol, 17);
}

TEST(SelectionWindow, InvertedAndFoldedWindows) {
  const DemTileHeader h = WorkedExample();
  // Northern edge below the southern one: negative rows and points.
  const SelectionSize s = ComputeSelectionSize(h, 50.0f, 60.0f, kWest, kEast);
  EXPECT_LT(s.Rows, 0);
  EXPECT_EQ(s.Points, s.Rows * 4800);
  const SelectionWindow w = ComputeSelectionWindow(h, 50.0f, 60.0f, kWest, kEast);
  EXPECT_GT(w.FirstRow, w.LastRow);
  // 10 degrees north of the top edge fold back to 10 degrees south of it.
  DemTileHeader round = h;
  round.UpperLeftLat = 50;
  round.StepLat = 0.5;
  EXPECT_EQ(ComputeSelectionWindow(round, 50, 60, kWest, kEast).LastRow, 21);
  EXPECT_EQ(ComputeSelectionWindow(round, 50, 40, kWest, kEast).LastRow, 21);
}

TEST(SelectionWindow, Errors) {
  DemTileHeader zero = WorkedExample();
  zero.StepLat = 0;
  EXPECT_THROW(ComputeSelectionWindow(zero, kTop, kBottom, kWest, kEast), ZeroDivideError);
  EXPECT_THROW(ComputeSelectionSize(zero, kTop, kBottom, kWest, kEast), ZeroDivideError);
  // Zero by zero: the top edge at UpperLeftLat exactly.
  EXPECT_THROW(ComputeSelectionWindow(DemTileHeader{}, 0, 0, 0, 0), InvalidOpError);
  DemTileHeader fine = WorkedExample();
  fine.StepLat = 1e-6;  // 50 degrees are 5e7 rows: beyond 16 bits
  EXPECT_THROW(ComputeSelectionWindow(fine, kTop, kBottom, kWest, kEast), RangeCheckError);
  fine.StepLat = 1e-300;  // beyond 64 bits
  EXPECT_THROW(ComputeSelectionWindow(fine, kTop, kBottom, kWest, kEast), InvalidOpError);
  fine.StepLat = 1e-8;  // 5e9 rows: beyond 32 bits for the count
  EXPECT_THROW(ComputeSelectionSize(fine, kTop, kBottom, kWest, kEast), RangeCheckError);
  fine.StepLat = 1e-4;  // 5e5 rows x 4800 cols overflow the product
  EXPECT_THROW(ComputeSelectionSize(fine, kTop, kBottom, kWest, kEast), IntegerOverflowError);
}

TEST(SelectionWindow, ScaledIncrements) {
  EXPECT_EQ(ScaledIncrement(0.00833333333333, 1), 0.00833333333333f);
  EXPECT_EQ(ScaledIncrement(0.00833333333333, 10), 0.0833333333333f);
  EXPECT_EQ(ScaledIncrement(0.00833333333333, 100), 0.833333333333f);
  EXPECT_THROW(ScaledIncrement(1e38, 100), FloatOverflowError);
}

}  // namespace
}  // namespace orolith
