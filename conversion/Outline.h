// A study area given by its outline (a catchment, a park, a country) instead
// of four edges: the window becomes the outline's bounding box on the
// source's lattice, and a stage turns the samples outside the outline into
// no data. Reading the outline from a file is GDAL's (gdal/OutlineFile.h);
// what is here needs the standard library only, so the window, its preview
// and the conversions share one outline whatever read it.
//
// Every sample is taken as the centre of its cell, one step wide and high,
// as a raster written through GDAL holds it: a sample is kept when its
// centre lies inside the outline, or with the touching rule when any part
// of its cell lies inside it (as GDAL's warper keeps them with
// CUTLINE_ALL_TOUCHED).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Grid.h"
#include "conversion/SelectionWindow.h"
#include "sources/TileSet.h"

namespace orolith {

// Longitude first, as the vector formats give their points.
struct OutlinePoint {
  double Lon = 0;
  double Lat = 0;
};

// A closed ring: its last point is joined back to its first, which it does
// not repeat.
using OutlineRing = std::vector<OutlinePoint>;

// One area of an outline: its outer ring and the holes in it.
struct OutlinePolygon {
  OutlineRing Outer;
  std::vector<OutlineRing> Holes;
};

struct Outline {
  // The file it was read from, named in every message about it.
  std::string Path;
  // What the user is shown: the file's name, with the layer's where one
  // was chosen by name.
  std::string Name;
  // In degrees on WGS 84, in the source's frame: on a set round the globe
  // an area across the 180th meridian goes on past 180 degrees east, as
  // the set's own longitudes do, whichever way the file gave it.
  std::vector<OutlinePolygon> Polygons;

  // The bounding box of every ring.
  Edges<double> Bounds() const;
};

enum class OutlineRule {
  CentreInside,  // a sample whose centre lies inside the outline
  CellTouched,   // a sample any part of whose cell lies inside it
};

// The window of a source that holds an outline.
struct OutlineWindow {
  // Sample boundaries of the source's box, 0-based: rows North + 1 ..
  // South and columns West + 1 .. East (1-based) are the samples whose
  // cells the outline's bounding box overlaps, held to the box. Round the
  // globe East may lie past the box's last column.
  Edges<std::int64_t> Boundaries;
  // Edges that select exactly those samples for a grid (rows North + 1 ..
  // South): the positions of the first sample and of the one past the
  // last, each as the 32-bit float on the side that keeps the selection
  // arithmetic on that sample. The text, which also takes the row and the
  // column at the last edges, gets them masked.
  Edges<float> Degrees;
};

// Raises an Error naming the outline's file when its bounding box holds no
// sample of the source.
OutlineWindow WindowOfOutline(const Outline& outline, const TileSet& source);

// The stage that leaves the grid before it as it is but for the samples
// the outline does not keep, which become no data (the 16-bit samples'
// code, or NaN). The grid must be on latitude and longitude, its columns in
// the outline's frame; a grid thinned out by steps keeps each sample's own
// cell.
class OutlineMask final : public Stage {
 public:
  OutlineMask(GridReader& input, std::shared_ptr<const Outline> outline, OutlineRule rule);

  const GridGeometry& Geometry() const override { return Input().Geometry(); }
  RowSpan RowsNeeded(RowSpan rows) const override { return rows; }
  void Read(RowSpan rows, HeightBlock& out) override;

  // Columns [First, First + Count) of row row (of this grid) that the
  // outline keeps, west to east, none overlapping.
  std::vector<RowSpan> KeptColumns(std::int64_t row) const;

 private:
  struct Edge {
    double X1, Y1, X2, Y2;
    std::size_t Polygon;
  };
  std::vector<RowSpan> KeptColumns(double y, const std::vector<const Edge*>& edges) const;
  std::vector<const Edge*> EdgesNear(double north, double south) const;

  std::shared_ptr<const Outline> outline_;
  OutlineRule rule_;
  std::vector<Edge> edges_;
  double cellWidth_ = 0;
  double cellHeight_ = 0;
};

// The stage maker of OutlineMask for a conversion's request.
StageMaker MaskToOutline(std::shared_ptr<const Outline> outline, OutlineRule rule);

}  // namespace orolith
