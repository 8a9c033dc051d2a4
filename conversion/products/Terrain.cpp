#include "conversion/products/Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

#include "conversion/products/GroundSpacing.h"
#include "platform/Errors.h"

// The loader picks a clone before a sanitizer's run-time is up, and the
// sanitizers' checks in the picking crash there: their builds keep one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OROLITH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define OROLITH_SANITIZED 1
#endif
#endif

namespace orolith {

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// Fewer nodes than this take less time than starting a thread for them.
constexpr std::int64_t kNodesPerThread = 50000;

const char* ProductWord(TerrainProduct product) {
  switch (product) {
    case TerrainProduct::Hillshade: return "shaded relief";
    case TerrainProduct::Slope: return "slope";
    case TerrainProduct::Aspect: return "aspect";
  }
  return "product";
}

// A neighbour without a height counts as level with the node.
inline float Or(float neighbour, float z) { return std::isnan(neighbour) ? z : neighbour; }

// The sun as the shading takes it: sin(altitude), and the light's east and
// north parts times the exaggeration, which also comes squared.
template <typename Real>
struct Sunlight {
  Real SinAltitude, East, North, ZSquared;
};

// The grey level, before rounding, of a node rising dzdx to the east and
// dzdy to the north: 1 + 254 x the cosine between the sun and the normal
// (-z dzdx, -z dzdy, 1), 1 where the sun does not reach. NaN (a node
// without a height, whose value is dropped) takes 1 too. Without branches,
// so that the loop over a row is vectorised.
template <typename Real>
inline Real UnroundedGrey(const Sunlight<Real>& sun, Real dzdx, Real dzdy) {
  const Real light = (sun.SinAltitude - (sun.East * dzdx + sun.North * dzdy)) /
                     std::sqrt(1 + sun.ZSquared * (dzdx * dzdx + dzdy * dzdy));
  return light > 0 ? 1 + 254 * light : 1;
}

// Rounded half up (grey is positive, so truncation is the floor).
inline float Rounded(float grey) { return static_cast<float>(static_cast<int>(grey + 0.5f)); }

// Horn's gradient of the inner nodes 1 .. cols - 2 of a row, each handed
// to value; a node without a height then loses its value. A loop without
// branches.
template <typename Value>
inline void InnerNodes(const float* north, const float* here, const float* south, std::int64_t cols, double perEast,
                       double perNorth, float* out, Value value) {
  for (std::int64_t j = 1; j + 1 < cols; ++j) {
    const float z = here[j];
    const double nw = Or(north[j - 1], z), n = Or(north[j], z), ne = Or(north[j + 1], z);
    const double w = Or(here[j - 1], z), e = Or(here[j + 1], z);
    const double sw = Or(south[j - 1], z), s = Or(south[j], z), se = Or(south[j + 1], z);
    const double dzdx = ((ne + 2 * e + se) - (nw + 2 * w + sw)) * perEast;
    const double dzdy = ((nw + 2 * n + ne) - (sw + 2 * s + se)) * perNorth;
    const float v = value(dzdx, dzdy);
    out[j] = std::isnan(z) ? kNoValue : v;
  }
}

// How near half a grey level a single-precision grey may come before it is
// worked out again in double precision: its error is below 1e-4 of a level
// (relative errors of a few 1e-7 on values up to 255), so a grey this far
// from the half rounds as the double-precision one does. About one node in
// a hundred is worked out twice.
constexpr float kHalfLevelMargin = 0.004f;
// What the single-precision pass leaves at a node to be worked out again.
constexpr float kWorkOutAgain = -1;

// The inner nodes' grey levels in single precision, where a shaded relief
// spends its time: eight nodes at a time where the processor has AVX2
// (this is compiled for it too, and chosen as the program starts), four
// otherwise. Neighbours' differences are taken before their sums, so that
// the heights' size costs no precision. A grey near half a level is left
// as kWorkOutAgain.
#if defined(__x86_64__) && defined(__linux__) && !defined(OROLITH_SANITIZED)
__attribute__((target_clones("avx2", "default")))
#endif
void RoughGreys(const float* north, const float* here, const float* south, std::int64_t cols, float perEast,
                float perNorth, const Sunlight<float>& sun, float* out) {
  for (std::int64_t j = 1; j + 1 < cols; ++j) {
    const float z = here[j];
    const float nw = Or(north[j - 1], z), n = Or(north[j], z), ne = Or(north[j + 1], z);
    const float w = Or(here[j - 1], z), e = Or(here[j + 1], z);
    const float sw = Or(south[j - 1], z), s = Or(south[j], z), se = Or(south[j + 1], z);
    const float dzdx = ((ne - nw) + 2 * (e - w) + (se - sw)) * perEast;
    const float dzdy = ((nw - sw) + 2 * (n - s) + (ne - se)) * perNorth;
    const float grey = UnroundedGrey(sun, dzdx, dzdy);
    const float rounded = Rounded(grey);
    const float beyondHalf = grey + 0.5f - rounded;  // 0 .. 1
    const bool clear = beyondHalf > kHalfLevelMargin && beyondHalf < 1 - kHalfLevelMargin;
    out[j] = std::isnan(z) ? kNoValue : clear ? rounded : kWorkOutAgain;
  }
}

// The row beyond the edge row a, on the line through the row b inside it.
void Extrapolate(const float* a, const float* b, std::int64_t cols, std::vector<float>& out) {
  out.resize(static_cast<std::size_t>(cols));
  for (std::int64_t j = 0; j < cols; ++j) out[static_cast<std::size_t>(j)] = 2 * a[j] - b[j];
}

}  // namespace

double TerrainNoData(TerrainProduct product) {
  switch (product) {
    case TerrainProduct::Hillshade: return kHillshadeNoData;
    case TerrainProduct::Slope: return kSlopeNoData;
    case TerrainProduct::Aspect: return kAspectNoData;
  }
  return kSlopeNoData;
}

TerrainKernel::TerrainKernel(const TerrainSettings& settings) : settings_(settings) {
  const double azimuth = settings.Azimuth / kDegreesPerRadian;
  const double altitude = settings.Altitude / kDegreesPerRadian;
  sinAltitude_ = std::sin(altitude);
  eastLight_ = settings.ZFactor * std::cos(altitude) * std::sin(azimuth);
  northLight_ = settings.ZFactor * std::cos(altitude) * std::cos(azimuth);
  zSquared_ = settings.ZFactor * settings.ZFactor;
}

template <TerrainProduct product>
inline float TerrainKernel::Value(double dzdx, double dzdy) const {
  if constexpr (product == TerrainProduct::Slope) {
    const double rise = std::sqrt(dzdx * dzdx + dzdy * dzdy);
    return static_cast<float>(settings_.SlopePercent ? 100 * rise : std::atan(rise) * kDegreesPerRadian);
  } else if constexpr (product == TerrainProduct::Aspect) {
    if (dzdx == 0 && dzdy == 0) return kNoValue;
    // Downhill is against the gradient; its bearing from north.
    double bearing = std::atan2(-dzdx, -dzdy) * kDegreesPerRadian;
    if (bearing < 0) bearing += 360;
    return static_cast<float>(bearing + 0.0);  // never -0
  } else {
    return Rounded(static_cast<float>(
        UnroundedGrey(Sunlight<double>{sinAltitude_, eastLight_, northLight_, zSquared_}, dzdx, dzdy)));
  }
}

void TerrainKernel::Row(const float* north, const float* here, const float* south, std::int64_t cols, bool outerRow,
                        NodeSpacing spacing, float* out) const {
  switch (settings_.Product) {
    case TerrainProduct::Hillshade:
      return RowOf<TerrainProduct::Hillshade>(north, here, south, cols, outerRow, spacing, out);
    case TerrainProduct::Slope:
      return RowOf<TerrainProduct::Slope>(north, here, south, cols, outerRow, spacing, out);
    case TerrainProduct::Aspect:
      return RowOf<TerrainProduct::Aspect>(north, here, south, cols, outerRow, spacing, out);
  }
}

template <TerrainProduct product>
void TerrainKernel::RowOf(const float* north, const float* here, const float* south, std::int64_t cols,
                          bool outerRow, NodeSpacing spacing, float* out) const {
  // At a pole every node of the row is the same point: no east-west gradient.
  const double perEast = spacing.East > 0 ? 1 / (8 * spacing.East) : 0;
  const double perNorth = spacing.North > 0 ? 1 / (8 * spacing.North) : 0;
  const float* rows[3] = {north, here, south};

  // The two edge columns, with the nodes beyond them made up.
  auto edge = [&](std::int64_t j) {
    const float z = here[j];
    if (std::isnan(z)) {
      out[j] = kNoValue;
      return;
    }
    double w[3][3];
    for (int i = 0; i < 3; ++i) {
      const float* r = rows[i];
      const float west = j > 0 ? r[j - 1] : outerRow ? r[j] : 2 * r[0] - r[1];
      const float east = j + 1 < cols ? r[j + 1] : outerRow ? r[j] : 2 * r[cols - 1] - r[cols - 2];
      w[i][0] = Or(west, z);
      w[i][1] = Or(r[j], z);
      w[i][2] = Or(east, z);
    }
    const double dzdx = ((w[0][2] + 2 * w[1][2] + w[2][2]) - (w[0][0] + 2 * w[1][0] + w[2][0])) * perEast;
    const double dzdy = ((w[0][0] + 2 * w[0][1] + w[0][2]) - (w[2][0] + 2 * w[2][1] + w[2][2])) * perNorth;
    out[j] = Value<product>(dzdx, dzdy);
  };

  edge(0);
  auto value = [this](double dzdx, double dzdy) { return Value<product>(dzdx, dzdy); };
  if constexpr (product == TerrainProduct::Hillshade) {
    // Every grey in single precision first; the few that come near half a
    // level, where single precision could round them the other way, are
    // worked out again as the edges are.
    const Sunlight<float> sun{static_cast<float>(sinAltitude_), static_cast<float>(eastLight_),
                              static_cast<float>(northLight_), static_cast<float>(zSquared_)};
    RoughGreys(north, here, south, cols, static_cast<float>(perEast), static_cast<float>(perNorth), sun, out);
    for (std::int64_t j = 1; j + 1 < cols; ++j)
      if (out[j] == kWorkOutAgain)
        InnerNodes(north + j - 1, here + j - 1, south + j - 1, 3, perEast, perNorth, out + j - 1, value);
  } else {
    InnerNodes(north, here, south, cols, perEast, perNorth, out, value);
  }
  edge(cols - 1);
}

TerrainStage::TerrainStage(GridReader& input, const TerrainSettings& settings, double metresPerUnit)
    : Stage(input), geometry_(input.Geometry()), kernel_(settings), metresPerUnit_(metresPerUnit) {
  const std::int64_t rows = geometry_.RowCount(), cols = geometry_.ColCount();
  if (rows < 2 || cols < 2)
    throw Error(std::string("A ") + ProductWord(settings.Product) +
                " needs a window of at least 2 rows and 2 columns of heights: the window has " +
                std::to_string(rows) + (rows == 1 ? " row" : " rows") + " and " + std::to_string(cols) +
                (cols == 1 ? " column" : " columns"));
  geometry_.Type = HeightType::Float32;
  geometry_.NoData = TerrainNoData(settings.Product);
}

RowSpan TerrainStage::RowsNeeded(RowSpan rows) const {
  const std::int64_t first = std::clamp<std::int64_t>(rows.First - 1, 0, geometry_.RowCount());
  const std::int64_t end = std::clamp<std::int64_t>(rows.First + rows.Count + 1, first, geometry_.RowCount());
  return {first, end - first};
}

NodeSpacing TerrainStage::SpacingAt(std::int64_t row) const {
  const double east = std::fabs(geometry_.Cols.Spacing()), north = std::fabs(geometry_.Rows.Spacing());
  if (!geometry_.Geographic()) return {east * metresPerUnit_, north * metresPerUnit_};
  const double latitude = geometry_.Rows.At(row);
  return {MetresAlongParallel(latitude, east), MetresAlongMeridian(latitude, north)};
}

void TerrainStage::Read(RowSpan rows, HeightBlock& out) {
  const std::int64_t cols = geometry_.ColCount(), last = geometry_.RowCount() - 1;
  out.Resize(HeightType::Float32, rows.Count, cols);
  // Rows off the grid are without data.
  const std::int64_t first = std::clamp<std::int64_t>(rows.First, 0, last + 1);
  const std::int64_t end = std::clamp<std::int64_t>(rows.First + rows.Count, first, last + 1);
  std::fill(out.Float32(), out.Float32Row(first - rows.First), kNoValue);
  std::fill(out.Float32Row(end - rows.First), out.Float32() + out.Size(), kNoValue);
  if (first >= end) return;

  const RowSpan need = RowsNeeded({first, end - first});
  Input().Read(need, input_);
  const float* heights = nullptr;
  if (input_.Type() == HeightType::Float32) {
    heights = input_.Float32();
  } else {
    heights_.resize(input_.Size());
    const std::int16_t* samples = input_.Int16();
    const std::int16_t code = input_.NoDataCode();
    std::transform(samples, samples + input_.Size(), heights_.begin(),
                   [code](std::int16_t s) { return s == code ? kNoValue : static_cast<float>(s); });
    heights = heights_.data();
  }
  auto row = [&](std::int64_t r) { return heights + (r - need.First) * cols; };
  if (first == 0) Extrapolate(row(0), row(1), cols, beyondNorth_);
  if (end == last + 1) Extrapolate(row(last), row(last - 1), cols, beyondSouth_);

  auto product = [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t r = from; r < to; ++r) {
      const float* north = r > 0 ? row(r - 1) : beyondNorth_.data();
      const float* south = r < last ? row(r + 1) : beyondSouth_.data();
      kernel_.Row(north, row(r), south, cols, r == 0 || r == last, SpacingAt(r), out.Float32Row(r - rows.First));
    }
  };
  // The rows are shared out among the processors: each row is written by
  // one thread from rows nobody writes. A block too small to be worth a
  // thread is done here.
  const std::int64_t count = end - first;
  const std::int64_t threads = std::clamp<std::int64_t>(
      std::min<std::int64_t>(std::thread::hardware_concurrency(), count * cols / kNodesPerThread), 1, count);
  std::vector<std::jthread> helpers;
  for (std::int64_t t = 1; t < threads; ++t)
    helpers.emplace_back(product, first + count * t / threads, first + count * (t + 1) / threads);
  product(first, first + count / threads);
}

}  // namespace orolith
