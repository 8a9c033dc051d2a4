// Where each pixel of a target grid lies in a source grid of latitude and
// longitude, as GDAL's warper asks for it: target pixel and line to target
// coordinates, through the coordinate systems' transformation, to source
// pixel and line, and back the other way.
//
// Transforming every pixel exactly costs more than the warp itself. A
// projection is smooth over a few dozen pixels, so the region about to be
// warped gets a lattice of exactly transformed positions every 16 pixels
// (PositionLattice), and a pixel's position is taken from the bicubic
// through the 4 x 4 lattice points around it. Each lattice cell is checked
// at its centre against the exact position; a cell where the two differ by
// more than 1e-5 of a source pixel is tried again through the unit vectors
// of the points on the sphere the positions stand for (round a pole, where
// longitudes crowd), and failing that (across the 180th meridian far from
// the source) has its pixels transformed one by one, and a cell
// lying wholly beyond one side of the source is left out, as no sample can
// be taken there. Positions thus stay exact to well below what any
// resampling can tell (GDAL's own approximation stops at an eighth of a
// pixel) for about one exact transformation in a hundred pixels.
//
// Longitudes come back round the globe to within half a turn of the source's
// centre, so that a source that crosses the 180th meridian is one piece.
#pragma once

#include <memory>
#include <vector>

#include <ogr_spatialref.h>

namespace orolith {

class PositionLattice;

// What the transformation between the two grids is made from.
struct GridTransformSetup {
  // The source's coordinate system is latitude and longitude on WGS 84
  // (longitude first); the target's is Target. Same: the target is the
  // source's own system, and positions need no transformation.
  OGRSpatialReference Target;
  bool Same = false;
  double SourceTransform[6] = {};  // GDAL geotransforms, without rotation
  double TargetTransform[6] = {};
  // Where positions come back round the globe to.
  double SourceCentreLongitude = 0;
  // The source's size in pixels (0: not known, nothing is left out).
  double SourceCols = 0, SourceRows = 0;
  // The lattice of the region being warped; null: every pixel exactly. Set
  // only while no warp runs: the warper's threads read it.
  const PositionLattice* Lattice = nullptr;
};

class GridTransformer {
 public:
  // The first transformer of a setup, and the copies GDAL makes of it for
  // its threads, which are GDAL's to delete.
  enum class Origin { First, GdalCopy };
  // Error when GDAL can not transform between the two systems (checked by
  // the first transformer; a copy finds its transformation when it first
  // wants one, and marks the positions not ok should that fail).
  explicit GridTransformer(std::shared_ptr<const GridTransformSetup> setup, Origin origin = Origin::First);
  ~GridTransformer();
  GridTransformer(const GridTransformer&) = delete;
  GridTransformer& operator=(const GridTransformer&) = delete;

  // For GDAL: the function and the argument it is called with.
  static int Transform(void* argument, int targetToSource, int count, double* x, double* y, double* z, int* ok);
  void* Argument();

  // Target pixel/line positions to source pixel/line positions in place,
  // through the setup's lattice where it has one; ok[i] false where a
  // position cannot be transformed or lies wholly beyond the source.
  void TargetToSource(int count, double* x, double* y, int* ok);
  // The same, every position transformed on its own.
  void TargetToSourceExactly(int count, double* x, double* y, int* ok);
  // Source pixel/line positions to target pixel/line positions.
  void SourceToTarget(int count, double* x, double* y, int* ok);

  const GridTransformSetup& Setup() const;
  bool MadeByGdal() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Exact source positions every kStep target pixels over a rectangle of
// target pixel positions, with a cell's margin around it, and for each cell
// whether its positions can be interpolated.
class PositionLattice {
 public:
  static constexpr int kStep = 16;

  // The lattice over target positions x0 .. x1, y0 .. y1, made with
  // transformer's exact transformation.
  PositionLattice(GridTransformer& transformer, double x0, double y0, double x1, double y1);

  // How a cell's positions are had: exactly, from the bicubic of the
  // lattice's positions or of the unit vectors of the points on the sphere
  // they stand for, or not at all (beyond the source).
  enum class Cell : unsigned char { Exact, Interpolated, Spherical, Beyond };
  // What one thread's interpolation works in: the lattice's rows combined
  // for the line being interpolated.
  struct Scratch {
    std::vector<double> rowX, rowY, rowUX, rowUY, rowUZ;
    int rowJ = 0, rowFirst = 0, rowLast = -1;
    double rowV = 0;
    bool rowUnits = false;
  };
  // Interpolates the positions of points whose cells allow it, in place;
  // leaves the others as they were and lists them in exact; marks those
  // beyond the source not ok.
  void Interpolate(int count, double* x, double* y, int* ok, std::vector<int>& exact, Scratch& scratch) const;

 private:
  // The lattice's rows j - 1 .. j + 2 combined at v of the way from row j
  // to row j + 1, in columns first .. last, into scratch; the unit
  // vectors' too (for the same rows and columns).
  void CombineRows(int j, double v, int first, int last, Scratch& scratch) const;
  void CombineUnitRows(Scratch& scratch) const;
  void FromRows(const Scratch& scratch, Cell cell, int i, const double* w, double& x, double& y) const;
  // A source pixel position's point on the unit sphere, and back.
  void UnitVector(double px, double py, double& x, double& y, double& z) const;
  void SourcePixel(double x, double y, double z, double& px, double& py) const;

  const GridTransformSetup* setup_ = nullptr;
  std::vector<double> ux_, uy_, uz_;

  double x0_ = 0, y0_ = 0;  // target position of point (0, 0)
  int cols_ = 0, rows_ = 0;
  std::vector<double> sx_, sy_;
  std::vector<int> ok_;
  std::vector<Cell> cells_;               // (cols_ - 1) x (rows_ - 1)
  std::vector<double> centreX_, centreY_;  // exact, per cell
  std::vector<int> centreOk_;
};

}  // namespace orolith
