// The grid a conversion carries from its source through its stages to its
// sink: where its nodes lie and in which coordinate system, the type of its
// heights, and the interface every part of the pipeline reads rows through.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/SelectionWindow.h"
#include "sources/HeightBlock.h"

namespace orolith {

// Where the nodes lie along one axis: node n at lattice index
// First + n x Stride, and lattice index i at Origin + (i - 1) x Step, formed
// in extended precision and rounded to double, so that a node on a tile's
// lattice lies exactly where the tile's header puts its sample (see
// RowLatitude, ColumnLongitude). Rows run north to south (Step < 0 for
// latitudes and northings), columns west to east.
struct GridAxis {
  double Origin = 0;
  double Step = 0;
  std::int64_t First = 1;
  std::int64_t Stride = 1;
  std::int64_t Count = 0;

  double At(std::int64_t node) const {
    const long double index = static_cast<long double>(First) + static_cast<long double>(node) * Stride - 1;
    return static_cast<double>(static_cast<long double>(Origin) + index * Step);
  }
  // The distance between neighbouring nodes, with its sign.
  double Spacing() const { return Step * static_cast<double>(Stride); }
};

struct GridGeometry {
  GridAxis Rows;  // latitude (or northing) of each row, north to south
  GridAxis Cols;  // longitude (or easting) of each column, west to east
  // The coordinate system of the positions as WKT; empty for latitude and
  // longitude on WGS 84, which every source gives. Rows and columns are
  // then northings and eastings (or whatever the system's second and first
  // axes are), and the name says which it is, for people:
  // "WGS 84 / UTM zone 32N (EPSG:32632)".
  std::string Crs;
  std::string CrsName;
  HeightType Type = HeightType::Int16;
  // What a no-data height is written as where the output holds a code:
  // the source's code for 16-bit heights, the value of floating-point ones
  // (a grid resampled from 16-bit heights keeps their code).
  double NoData = 0;
  // The window's edges as the user set them: a grid without nodes still
  // tells where it was cut.
  Edges<float> Window;

  std::int64_t RowCount() const { return Rows.Count; }
  std::int64_t ColCount() const { return Cols.Count; }
  bool Geographic() const { return Crs.empty(); }
};

// Rows First .. First + Count - 1 of a grid.
struct RowSpan {
  std::int64_t First = 0;
  std::int64_t Count = 0;
};

// A grid that can be read a block of rows at a time: the source's window,
// or what a stage makes of the grid before it.
class GridReader {
 public:
  virtual ~GridReader() = default;
  virtual const GridGeometry& Geometry() const = 0;
  // Fills out with rows.Count rows from rows.First on, every column,
  // north to south, in Geometry().Type. A row off the grid reads as no
  // data. A source that cannot be read raises an Error naming its file.
  virtual void Read(RowSpan rows, HeightBlock& out) = 0;
};

// A step between the source and the sink (a reprojection, a mask, a change
// of vertical datum, a product): it reads the grid before it and gives a
// grid of its own, a block of rows at a time.
class Stage : public GridReader {
 public:
  explicit Stage(GridReader& input) : input_(input) {}
  // The rows of the grid before it that rows of its own need.
  virtual RowSpan RowsNeeded(RowSpan rows) const = 0;

 protected:
  GridReader& Input() const { return input_; }

 private:
  GridReader& input_;
};

}  // namespace orolith
