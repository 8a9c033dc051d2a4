// The grid as a continuous surface: the cell that holds a point, heights
// interpolated on it and its surface normals. Every cell is fitted with one
// bilinear surface in absolute map coordinates; all arithmetic is checked, so
// a point too far from the grid for its cell index raises instead of
// answering "outside".
#include <cmath>
#include <numbers>

#include "grid/GridFile.h"
#include "platform/Checked.h"

namespace orolith {

namespace cc = checked;

void GetBilinearCoefs(double x0, double y0, double dx, double dy, double z00, double z10, double z11,
                      double z01, double& Kx, double& Ky, double& Kxy, double& K0) {
  // The order of the operations is part of the result: each coefficient is
  // formed in extended precision and rounded once, when it is stored, and the
  // later ones are built from the stored earlier ones.
  Kxy = cc::ToDouble(cc::FDiv(cc::FDiv(cc::FAdd(cc::FSub(cc::FSub(z11, z10), z01), z00), dx), dy));
  Ky = cc::ToDouble(cc::FSub(cc::FDiv(cc::FSub(z11, z10), dy), cc::FMul(cc::FAdd(x0, dx), Kxy)));
  Kx = cc::ToDouble(cc::FSub(cc::FDiv(cc::FSub(z10, z00), dx), cc::FMul(Kxy, y0)));
  K0 = cc::ToDouble(cc::FSub(cc::FSub(cc::FSub(z00, cc::FMul(Kx, x0)), cc::FMul(Ky, y0)),
                             cc::FMul(cc::FMul(Kxy, x0), y0)));
}

namespace {

// A cell is named by its first node; the last column and row start none.
bool IsCellIndex(std::int32_t index, std::int32_t count) { return index >= 1 && index < count; }

// The four corners of the cell whose first node is (Row_TL, Col_TL), read in
// the order z00, z10, z11, z01; stops at the first missing one.
bool CellCorners(GridFile& grid, std::int32_t Row_TL, std::int32_t Col_TL, double& z00, double& z10,
                 double& z11, double& z01) {
  return grid.Node(Row_TL, Col_TL, z00) && grid.Node(Row_TL, Col_TL + 1, z10) &&
         grid.Node(Row_TL + 1, Col_TL + 1, z11) && grid.Node(Row_TL + 1, Col_TL, z01);
}

}  // namespace

void GridFile::GetNodesFromXY(double X, double Y, std::int32_t& Col_TL, std::int32_t& Row_TL, bool& bOK) {
  bOK = false;
  Col_TL = PointToIndex(X, Cape.MinX, Cape.StepX);
  if (!IsCellIndex(Col_TL, Cape.NumCol)) return;
  Row_TL = PointToIndex(Y, Cape.MinY, Cape.StepY);
  if (!IsCellIndex(Row_TL, Cape.NumRow)) return;
  bOK = true;
}

double GridFile::GetDataFromGrid(double X, double Y) {
  const double blank = GridBlankPreset;
  const std::int32_t col = PointToIndex(X, Cape.MinX, Cape.StepX);
  if (!IsCellIndex(col, Cape.NumCol)) return blank;
  const std::int32_t row = PointToIndex(Y, Cape.MinY, Cape.StepY);
  if (!IsCellIndex(row, Cape.NumRow)) return blank;
  double x0, y0;
  GetCoordinates(row, col, x0, y0);
  double z00, z10, z11, z01;
  if (!CellCorners(*this, row, col, z00, z10, z11, z01)) return blank;
  double Kx, Ky, Kxy, K0;
  GetBilinearCoefs(x0, y0, Cape.StepX, Cape.StepY, z00, z10, z11, z01, Kx, Ky, Kxy, K0);
  return cc::ToDouble(
      cc::FAdd(cc::FAdd(cc::FAdd(cc::FMul(Kx, X), cc::FMul(Ky, Y)), cc::FMul(cc::FMul(Kxy, X), Y)), K0));
}

double GridFile::GetDataFromGrid(const XYData& xyData) { return GetDataFromGrid(xyData.X, xyData.Y); }

bool GridFile::GetGridNormal(double Xreal, double Yreal, double& CosAx, double& CosAy, double& CosAz) {
  std::int32_t col = 0, row = 0;
  bool ok = false;
  GetNodesFromXY(Xreal, Yreal, col, row, ok);
  if (!ok) return false;
  double z00, z10, z11, z01;
  if (!CellCorners(*this, row, col, z00, z10, z11, z01)) return false;
  double x0, y0;
  GetCoordinates(row, col, x0, y0);
  if (NeedZDiv1000) {
    // Heights in metres over plane coordinates in kilometres.
    z00 = cc::ToDouble(cc::FDiv(z00, 1000));
    z10 = cc::ToDouble(cc::FDiv(z10, 1000));
    z11 = cc::ToDouble(cc::FDiv(z11, 1000));
    z01 = cc::ToDouble(cc::FDiv(z01, 1000));
  }
  double Kx, Ky, Kxy, K0;
  GetBilinearCoefs(x0, y0, Cape.StepX, Cape.StepY, z00, z10, z11, z01, Kx, Ky, Kxy, K0);
  // The gradient (gx, gy) of the surface at the point; the normal (gx, gy, 1)
  // points uphill in its horizontal part.
  const Extended gx = cc::FAdd(cc::FMul(Kxy, Yreal), Kx);
  const Extended gy = cc::FAdd(cc::FMul(Kxy, Xreal), Ky);
  const Extended n = cc::Check(std::sqrt(cc::FAdd(cc::FAdd(cc::FMul(gx, gx), cc::FMul(gy, gy)), 1)));
  CosAx = cc::ToDouble(cc::FDiv(gx, n));
  CosAy = cc::ToDouble(cc::FDiv(gy, n));
  CosAz = cc::ToDouble(cc::FDiv(1, n));
  return true;
}

bool GridFile::GetGridNormal(double Xreal, double Yreal, rcCosVector& DirectCos) {
  double cosX, cosY, cosZ;
  if (!GetGridNormal(Xreal, Yreal, cosX, cosY, cosZ)) return false;
  DirectCos.CosX = cosX;
  DirectCos.CosY = cosY;
  DirectCos.CosZ = cosZ;
  return true;
}

bool GridFile::Normal(double X, double Y, double& Azimuth_Rad, double& NormalTan) {
  double cosAx, cosAy, cosAz;
  if (!GetGridNormal(X, Y, cosAx, cosAy, cosAz)) return false;
  // Bearing from +Y toward +X of the uphill direction, turned round by pi so
  // that it names the direction the surface falls toward.
  const Extended pi = std::numbers::pi_v<Extended>;
  Azimuth_Rad = cc::ToDouble(cc::FAdd(std::atan2(static_cast<Extended>(cosAx), static_cast<Extended>(cosAy)), pi));
  NormalTan = cc::ToDouble(
      cc::FDiv(cc::Check(std::sqrt(cc::FAdd(cc::FMul(cosAx, cosAx), cc::FMul(cosAy, cosAy)))), cosAz));
  return true;
}

}  // namespace orolith
