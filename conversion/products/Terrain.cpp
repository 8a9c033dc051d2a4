#include "conversion/products/Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "conversion/products/GroundSpacing.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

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

float TerrainKernel::Value(double dzdx, double dzdy) const {
  switch (settings_.Product) {
    case TerrainProduct::Slope: {
      const double rise = std::sqrt(dzdx * dzdx + dzdy * dzdy);
      return static_cast<float>(settings_.SlopePercent ? 100 * rise : std::atan(rise) * kDegreesPerRadian);
    }
    case TerrainProduct::Aspect: {
      if (dzdx == 0 && dzdy == 0) return kNoValue;
      // Downhill is against the gradient; its bearing from north.
      double bearing = std::atan2(-dzdx, -dzdy) * kDegreesPerRadian;
      if (bearing < 0) bearing += 360;
      return static_cast<float>(bearing + 0.0);  // never -0
    }
    case TerrainProduct::Hillshade: {
      // The cosine between the sun and the normal (-z dzdx, -z dzdy, 1).
      const double light = (sinAltitude_ - (eastLight_ * dzdx + northLight_ * dzdy)) /
                           std::sqrt(1 + zSquared_ * (dzdx * dzdx + dzdy * dzdy));
      const auto grey = static_cast<float>(light <= 0 ? 1 : 1 + 254 * light);
      return std::floor(grey + 0.5f);
    }
  }
  return kNoValue;
}

void TerrainKernel::Row(const float* north, const float* here, const float* south, std::int64_t cols, bool outerRow,
                        NodeSpacing spacing, float* out) const {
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
    out[j] = Value(dzdx, dzdy);
  };

  edge(0);
  for (std::int64_t j = 1; j + 1 < cols; ++j) {
    const float z = here[j];
    if (std::isnan(z)) {
      out[j] = kNoValue;
      continue;
    }
    const double nw = Or(north[j - 1], z), n = Or(north[j], z), ne = Or(north[j + 1], z);
    const double w = Or(here[j - 1], z), e = Or(here[j + 1], z);
    const double sw = Or(south[j - 1], z), s = Or(south[j], z), se = Or(south[j + 1], z);
    const double dzdx = ((ne + 2 * e + se) - (nw + 2 * w + sw)) * perEast;
    const double dzdy = ((nw + 2 * n + ne) - (sw + 2 * s + se)) * perNorth;
    out[j] = Value(dzdx, dzdy);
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
  std::fill(out.Float32(), out.Float32() + out.Size(), kNoValue);
  // Rows off the grid stay without data.
  const std::int64_t first = std::max<std::int64_t>(rows.First, 0);
  const std::int64_t end = std::min(rows.First + rows.Count, last + 1);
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

  for (std::int64_t r = first; r < end; ++r) {
    const float* north = r > 0 ? row(r - 1) : beyondNorth_.data();
    const float* south = r < last ? row(r + 1) : beyondSouth_.data();
    kernel_.Row(north, row(r), south, cols, r == 0 || r == last, SpacingAt(r), out.Float32Row(r - rows.First));
  }
}

}  // namespace orolith
