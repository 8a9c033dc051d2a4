#include "conversion/SelectionWindow.h"

#include <cmath>

#include "platform/Checked.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// Edges are 32-bit floats: one that lies exactly on a sample's position is
// stored a hair to one side of it, and truncating would then drop or add a
// whole row or column. At a tile's extents a 32-bit edge cannot be placed
// closer than this to a sample's position, so no deliberate selection moves.
constexpr Extended kWholeTolerance = 0.01L;

// NaN and infinities pass NearWhole unchanged and reach Trunc's error as they are.
std::int64_t TruncNearWhole(Extended quotient) { return checked::Trunc(NearWhole(quotient)); }

// abs(Trunc(difference / step)) + 1, at most maxIndex.
std::int64_t EdgeIndex(Extended difference, double step, std::int64_t maxIndex) {
  const std::int64_t quotient = TruncNearWhole(checked::FDiv(difference, step));
  // The magnitude as unsigned so that the most negative quotient folds too.
  const std::uint64_t magnitude =
      quotient < 0 ? 0 - static_cast<std::uint64_t>(quotient) : static_cast<std::uint64_t>(quotient);
  if (magnitude >= static_cast<std::uint64_t>(maxIndex)) throw RangeCheckError();
  return static_cast<std::int64_t>(magnitude + 1);
}

std::int32_t StepCount(Extended difference, double step) {
  return checked::Range<std::int32_t>(TruncNearWhole(checked::FDiv(difference, step)));
}

}  // namespace

long double NearWhole(long double quotient) {
  const Extended whole = std::nearbyintl(quotient);
  return std::fabs(quotient - whole) <= kWholeTolerance ? whole : quotient;
}

SelectionWindow ComputeSelectionWindow(const DemTileHeader& h, float north, float south, float west, float east,
                                       const SelectionLimits& limits) {
  using checked::FSub;
  SelectionWindow w;
  w.FirstRow = EdgeIndex(FSub(h.UpperLeftLat, north), h.StepLat, limits.MaxIndex);
  w.LastRow = EdgeIndex(FSub(h.UpperLeftLat, south), h.StepLat, limits.MaxIndex);
  w.FirstCol = EdgeIndex(FSub(h.UpperLeftLon, west), h.StepLon, limits.MaxIndex);
  w.LastCol = EdgeIndex(FSub(east, h.UpperLeftLon), h.StepLon, limits.MaxIndex);
  return w;
}

SelectionSize ComputeSelectionSize(const DemTileHeader& h, float north, float south, float west, float east,
                                   const SelectionLimits& limits) {
  using checked::FSub;
  SelectionSize s;
  s.Rows = StepCount(FSub(north, south), h.StepLat);
  s.Cols = StepCount(FSub(east, west), h.StepLon);
  s.Points = PointCount(s.Rows, s.Cols, limits);
  return s;
}

std::int64_t PointCount(std::int64_t rows, std::int64_t cols, const SelectionLimits& limits) {
  const std::int64_t points = checked::Mul(rows, cols);
  if (points > limits.MaxPoints || points < -limits.MaxPoints - 1) throw IntegerOverflowError();
  return points;
}

float ScaledIncrement(double step, int factor) {
  return checked::ToSingle(checked::FMul(step, factor));
}

}  // namespace orolith
