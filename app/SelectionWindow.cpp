#include "app/SelectionWindow.h"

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

// abs(Trunc(difference / step)) + 1 as an unsigned 16-bit index.
std::uint16_t EdgeIndex(Extended difference, double step) {
  const std::int64_t quotient = TruncNearWhole(checked::FDiv(difference, step));
  // The magnitude as unsigned so that the most negative quotient folds too.
  const std::uint64_t magnitude =
      quotient < 0 ? 0 - static_cast<std::uint64_t>(quotient) : static_cast<std::uint64_t>(quotient);
  if (magnitude >= 65535) throw RangeCheckError();
  return static_cast<std::uint16_t>(magnitude + 1);
}

std::int32_t StepCount(Extended difference, double step) {
  return checked::Range<std::int32_t>(TruncNearWhole(checked::FDiv(difference, step)));
}

}  // namespace

long double NearWhole(long double quotient) {
  const Extended whole = std::nearbyintl(quotient);
  return std::fabs(quotient - whole) <= kWholeTolerance ? whole : quotient;
}

SelectionWindow ComputeSelectionWindow(const DemTileHeader& h, float seLat1, float seLat2,
                                       float seLon1, float seLon2) {
  using checked::FSub;
  SelectionWindow w;
  w.FirstRow = EdgeIndex(FSub(h.UpperLeftLat, seLat1), h.StepLat);
  w.LastRow = EdgeIndex(FSub(h.UpperLeftLat, seLat2), h.StepLat);
  w.FirstCol = EdgeIndex(FSub(h.UpperLeftLon, seLon1), h.StepLon);
  w.LastCol = EdgeIndex(FSub(seLon2, h.UpperLeftLon), h.StepLon);
  return w;
}

SelectionSize ComputeSelectionSize(const DemTileHeader& h, float seLat1, float seLat2, float seLon1,
                                   float seLon2) {
  using checked::FSub;
  SelectionSize s;
  s.Rows = StepCount(FSub(seLat1, seLat2), h.StepLat);
  s.Cols = StepCount(FSub(seLon2, seLon1), h.StepLon);
  s.Points = checked::Mul(s.Rows, s.Cols);
  return s;
}

float ScaledIncrement(double step, int factor) {
  return checked::ToSingle(checked::FMul(step, factor));
}

}  // namespace orolith
