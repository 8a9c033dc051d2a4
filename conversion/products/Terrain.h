// Shaded relief, slope and aspect of a grid of heights, by Horn's method:
// each node's gradient from the eight nodes around it, the nearer ones
// weighted twice. The distances between nodes are ground metres: on a
// latitude/longitude grid each row's own (GroundSpacing.h), so a product
// of a window far from the equator is right in every row; on a projected
// grid the spacing of its coordinates.
//
// Nodes at the grid's edges and next to no-data are computed, as GDAL's
// gdaldem does with -compute_edges: a node beyond the first or last row is
// extrapolated from the two rows inside (2a - b), a node beyond the first or
// last column likewise from the two columns inside, except on the first and
// last rows, where the node's own column stands in for the one beyond; a
// neighbour without a height (or extrapolated from one) counts as level
// with the node. A node without a height has no product.
//
// What each product's values are, and its no-data:
//   hillshade  grey levels 1 (in shadow) .. 255 (facing the sun), 0 for no
//              data: 1 + 254 x the cosine of the angle between the sun and the
//              slope's normal, rounded, and 1 where the sun does not reach;
//   slope      degrees from the horizontal (0 .. 90), or percent (rise over
//              run x 100), -9999 for no data;
//   aspect     the direction the slope faces, degrees clockwise from north
//              (0 .. 360), -9999 for no data and for level nodes (GDAL's mark
//              for a node that faces nowhere).
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/Grid.h"

namespace orolith {

enum class TerrainProduct { Hillshade, Slope, Aspect };

struct TerrainSettings {
  TerrainProduct Product = TerrainProduct::Hillshade;
  double Azimuth = 315;   // the sun's direction, degrees clockwise from north
  double Altitude = 45;   // the sun's height, degrees above the horizon
  double ZFactor = 1;     // the hillshade's vertical exaggeration
  bool SlopePercent = false;
};

inline constexpr double kHillshadeNoData = 0;
inline constexpr double kSlopeNoData = -9999;
inline constexpr double kAspectNoData = -9999;

// The value a product's file holds for no data.
double TerrainNoData(TerrainProduct product);

// Ground metres between neighbouring columns (East) and rows (North).
struct NodeSpacing {
  double East = 0;
  double North = 0;
};

// One row of a product: here is the row's heights, north and south the rows
// beside it (beyond the grid: as extrapolated above), cols each, NaN for no
// data; outerRow says that here is the grid's first or last row. Writes the
// product's values into out, NaN for no data. At least two columns.
class TerrainKernel {
 public:
  explicit TerrainKernel(const TerrainSettings& settings);
  void Row(const float* north, const float* here, const float* south, std::int64_t cols, bool outerRow,
           NodeSpacing spacing, float* out) const;

 private:
  template <TerrainProduct product>
  float Value(double dzdx, double dzdy) const;
  template <TerrainProduct product>
  void RowOf(const float* north, const float* here, const float* south, std::int64_t cols, bool outerRow,
             NodeSpacing spacing, float* out) const;

  TerrainSettings settings_;
  double sinAltitude_ = 0;
  double eastLight_ = 0;   // z x cos(altitude) x sin(azimuth)
  double northLight_ = 0;  // z x cos(altitude) x cos(azimuth)
  double zSquared_ = 1;
};

// The product of the grid before it, a block of rows at a time: the same
// nodes (every value on its height's node), 32-bit floats with NaN for no
// data, the product's no-data value as the grid's NoData. metresPerUnit
// gives the ground metres of one unit of a projected grid's coordinates;
// a geographic grid's are worked out row by row. Error when the grid has
// fewer than two rows or columns, which leaves no gradient to take.
class TerrainStage : public Stage {
 public:
  TerrainStage(GridReader& input, const TerrainSettings& settings, double metresPerUnit = 1);

  const GridGeometry& Geometry() const override { return geometry_; }
  RowSpan RowsNeeded(RowSpan rows) const override;
  void Read(RowSpan rows, HeightBlock& out) override;

  // The ground spacing the product takes at row row.
  NodeSpacing SpacingAt(std::int64_t row) const;

 private:
  GridGeometry geometry_;
  TerrainKernel kernel_;
  double metresPerUnit_;
  HeightBlock input_;
  std::vector<float> heights_;     // the input rows as floats, NaN for no data
  std::vector<float> beyondNorth_;  // the row north of the first, extrapolated
  std::vector<float> beyondSouth_;  // the row south of the last
};

}  // namespace orolith
