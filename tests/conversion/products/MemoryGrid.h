// A grid of heights held in memory, for the products' arithmetic: every
// value chosen by the test, on a lattice of its choice.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "conversion/Grid.h"

namespace orolith::test {

class MemoryGrid : public GridReader {
 public:
  // rows x cols nodes, row 0 at north, height(r, c) each (NaN: no data).
  MemoryGrid(GridGeometry geometry, const std::function<float(std::int64_t r, std::int64_t c)>& height)
      : geometry_(std::move(geometry)) {
    geometry_.Type = HeightType::Float32;
    for (std::int64_t r = 0; r < geometry_.RowCount(); ++r)
      for (std::int64_t c = 0; c < geometry_.ColCount(); ++c) heights_.push_back(height(r, c));
  }

  const GridGeometry& Geometry() const override { return geometry_; }
  void Read(RowSpan rows, HeightBlock& out) override {
    ++reads;
    out.Resize(HeightType::Float32, rows.Count, geometry_.ColCount());
    for (std::int64_t r = 0; r < rows.Count; ++r)
      for (std::int64_t c = 0; c < geometry_.ColCount(); ++c) {
        const std::int64_t row = rows.First + r;
        out.Float32Row(r)[c] = row >= 0 && row < geometry_.RowCount()
                                   ? heights_[static_cast<std::size_t>(row * geometry_.ColCount() + c)]
                                   : NAN;
      }
  }

  int reads = 0;

 private:
  GridGeometry geometry_;
  std::vector<float> heights_;
};

// A lattice of rows x cols nodes spacing apart from (x0, y0) at the
// north-west; projected (in metres) unless crs is empty.
inline GridGeometry Lattice(std::int64_t rows, std::int64_t cols, double x0, double y0, double xStep, double yStep,
                            std::string crs = "EPSG:32632") {
  GridGeometry g;
  g.Rows = {y0, -yStep, 1, 1, rows};
  g.Cols = {x0, xStep, 1, 1, cols};
  g.Crs = std::move(crs);
  return g;
}

}  // namespace orolith::test
