// Contour lines of a conversion's grid, written through GDAL's vector
// library by GDAL's own contour generator (the one gdal_contour runs), read
// from the grid a block of rows at a time: each line a feature with its
// number (ID) and its height (ELEV), in the grid's coordinate system, its
// vertices placed as the rasters place the nodes (every node on its
// sample). The files (a shapefile's four, a GeoPackage) replace earlier ones
// only when all are complete.
#pragma once

#include <string>
#include <vector>

#include "conversion/Sink.h"

namespace orolith {

inline constexpr char kContourLayer[] = "contour";
inline constexpr char kContourIdField[] = "ID";
inline constexpr char kContourHeightField[] = "ELEV";

struct ContourRequest {
  std::string OutputPath;
  // GDAL's vector format: GPKG, GeoJSON, ESRI Shapefile, KML or another
  // that creates files.
  std::string Driver = "GPKG";
  // Lines at every Interval from Offset, up and down, or at Levels (in any
  // order) when they are given.
  double Interval = 0;
  double Offset = 0;
  std::vector<double> Levels;
};

// Failures raise an Error: the grid reader's own; "Can not create <file>:
// <why>" when the output cannot be begun or put in place; "Can not write
// <file>: <why>" for a format GDAL does not have or cannot write, a grid
// without nodes and what GDAL reports while writing. A stop ends the lines
// (ConversionStopped) and leaves nothing. The progress shows the share of
// rows GDAL has gone through.
class ContourSink : public Sink {
 public:
  explicit ContourSink(ContourRequest request) : request_(std::move(request)) {}
  void Write(GridReader& grid, ConversionProgress& progress) override;

 private:
  ContourRequest request_;
};

}  // namespace orolith
