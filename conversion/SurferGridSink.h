// The grid conversion's output: a Surfer 6 binary grid of the window, every
// node once in the file's order (the grid's southernmost row first), a
// no-data height as a blank node, then the height range. X and Y are the
// grid's own positions: longitude and latitude, past the 180th meridian
// longitudes that go on growing; eastings and northings for a projected
// grid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/Sink.h"
#include "grid/GSGridTypes.h"

namespace orolith {

class GridFileWriter;

class SurferGridSink : public RowSink {
 public:
  explicit SurferGridSink(std::string path);
  ~SurferGridSink() override;

 protected:
  RowOrder Order() const override { return RowOrder::SouthFirst; }
  // The header gives the positions of the first and last nodes (the
  // window's edges as set when the grid has no node), so that every reader
  // places each node on its sample. "Error Grid Initialization" and, on its
  // next line, why, when the file cannot be begun.
  void Begin(const GridGeometry& grid) override;
  void WriteRows(RowSpan rows, const HeightBlock& heights) override;
  void Finish() override;

 private:
  std::string path_;
  std::unique_ptr<GridFileWriter> out_;
  std::vector<float> nodes_;
  // The 16-bit heights seen, kept in 16 bits for the vector code.
  std::int16_t low_ = INT16_MAX, high_ = INT16_MIN, seen_ = 0;
  GridHeightRange floats_;
};

// The header a grid of these nodes gets: counts, the positions of the
// first and last nodes (the edges as set, without nodes), and the spacing.
rcGridCape SurferGridCape(const GridGeometry& grid);

}  // namespace orolith
