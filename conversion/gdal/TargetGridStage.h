// The stage that puts a window of latitude and longitude on a target grid
// (TargetGrid.h): projected to UTM or any coordinate system GDAL builds, or
// kept in latitude and longitude at another spacing.
//
// The grid: cells whose edges lie on whole multiples of the spacing (as
// gdalwarp -tap aligns them), so that two windows cut the same way share
// their lattice, each node at its cell's centre; as many cells as the
// window's footprint in the target system reaches, so that every node whose
// position in the source lies in the window (the area its samples' cells
// cover) is on the grid. Heights are 32-bit floats; a node the source cannot
// fill (outside the window, or where its samples are no data) has none.
//
// The heights come from GDAL's warper over the grid before the stage
// (GridDataset), a band of rows at a time, its kernel on every core:
// nearest, bilinear and cubic take the 1, 4 or 16 samples around the node's
// position in the source whatever the spacings, average the samples its cell
// covers, weighted by how much of each it covers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Grid.h"
#include "conversion/TargetGrid.h"

namespace orolith {

// The target grid worked out for a source grid.
struct TargetGridPlan {
  GridGeometry Grid;  // Crs empty for latitude and longitude on WGS 84
  Resampling Method = Resampling::Bilinear;
  double Spacing = 0;     // in the target's units
  std::string Unit;       // "metre", "degree", ...
  std::optional<UtmZone> Zone;  // when the target is a UTM zone
};

// The target grid of target over input (a grid of latitude and longitude),
// or an Error with the message for the user, naming the value: a
// coordinate system GDAL can not build, or one that is not a map's; a
// spacing not greater than 0, or less than a millionth of the window's
// footprint; a window reaching further than kMaxDegreesFromCentralMeridian
// from the central meridian of a UTM zone; a footprint the coordinate
// system cannot hold, or one of more than 2^31 - 1 nodes a side. A grid
// without nodes stays without nodes.
TargetGridPlan PlanTargetGrid(const GridGeometry& input, const TargetGrid& target);

// The zone a "utm" target takes for input: the one holding the centre of
// the area its samples' cells cover.
UtmZone UtmZoneOf(const GridGeometry& input);

// The name of the target for people: "WGS 84 / UTM zone 32N (EPSG:32632)".
// Errors as PlanTargetGrid's for the coordinate system.
std::string TargetCrsName(const GridGeometry& input, const TargetGrid& target);

class TargetGridStage final : public Stage {
 public:
  // Errors as PlanTargetGrid's, and GDAL's when it cannot set up the warp.
  TargetGridStage(GridReader& input, const TargetGrid& target);
  ~TargetGridStage() override;

  const GridGeometry& Geometry() const override;
  // An Error with the grid before's message when it cannot be read, with
  // GDAL's when the warp fails.
  void Read(RowSpan rows, HeightBlock& out) override;
  // The rows of the grid before whose samples rows' nodes are taken from,
  // with the samples around them the resampling reads; Count 0 where no
  // node of rows lies in the window.
  RowSpan RowsNeeded(RowSpan rows) const override;

  const TargetGridPlan& Plan() const;

 private:
  struct Warp;
  std::unique_ptr<Warp> warp_;
};

// The stage for target, for a conversion request.
StageMaker TargetGridStageMaker(const TargetGrid& target);

struct GeoPoint {
  double Latitude = 0;
  double Longitude = 0;
};

// The outline of target's grid over input (its outer cells' edges) in
// latitude and longitude, pointsPerSide points along each side from the
// north-west corner round by the east, longitudes within half a turn of the
// input's centre; what a preview draws to show where the grid lies. Errors
// as PlanTargetGrid's; empty for a grid without nodes.
std::vector<GeoPoint> TargetGridOutline(const GridGeometry& input, const TargetGrid& target, int pointsPerSide = 32);

}  // namespace orolith
