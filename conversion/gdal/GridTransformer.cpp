#include "conversion/gdal/GridTransformer.h"

#include <cpl_minixml.h>
#include <gdal_alg.h>
#include <gdal_alg_priv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace orolith {

namespace {

constexpr char kClassName[] = "OrolithGridTransformer";
// How far (in source pixels) an interpolated position may lie from the
// exact one before a stretch is transformed pixel by pixel.
constexpr double kTolerance = 1e-5;

}  // namespace

// GDAL's warper runs its kernel on several threads, each with a transformer
// of its own, which it makes by writing the first one out and reading it
// back: what is written is the address of the setup, which the stage that
// owns the first transformer keeps alive for as long as the warper is.
namespace {

struct GdalArgument {
  GDALTransformerInfo info;  // first: GDAL reads it through the argument
  GridTransformer* self;
};

}  // namespace

struct GridTransformer::Parts {
  std::shared_ptr<const GridTransformSetup> setup;
  GdalArgument argument{};
  bool madeByGdal = false;
  std::unique_ptr<OGRCoordinateTransformation> toSource;
  std::unique_ptr<OGRCoordinateTransformation> toTarget;
  // The points the lattice leaves to the exact transformation.
  std::vector<int> exact;
  PositionLattice::Scratch scratch;
  std::vector<double> ex, ey;
  std::vector<int> eok;

  // Error when GDAL can not transform.
  void MakeToSource();
  void ToSourcePixels(int count, double* x, double* y, int* ok);
};

namespace {

CPLXMLNode* Serialize(void* argument) {
  auto* a = static_cast<GdalArgument*>(argument);
  CPLXMLNode* tree = CPLCreateXMLNode(nullptr, CXT_Element, kClassName);
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&a->self->Setup()));
  CPLCreateXMLElementAndValue(tree, "Setup", address);
  return tree;
}

void* Deserialize(CPLXMLNode* tree) {
  const char* text = CPLGetXMLValue(tree, "Setup", nullptr);
  void* address = nullptr;
  if (!text || std::sscanf(text, "%p", &address) != 1 || !address) return nullptr;
  // Not owned: the first transformer's owner keeps the setup.
  const std::shared_ptr<const GridTransformSetup> setup(std::shared_ptr<const GridTransformSetup>{},
                                                        static_cast<const GridTransformSetup*>(address));
  try {
    auto* clone = new GridTransformer(setup, GridTransformer::Origin::GdalCopy);
    return clone->Argument();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void Cleanup(void* argument) {
  auto* a = static_cast<GdalArgument*>(argument);
  if (a->self->MadeByGdal()) delete a->self;
}

void RegisterWithGdal() {
  static std::once_flag once;
  std::call_once(once, [] { GDALRegisterTransformDeserializer(kClassName, &GridTransformer::Transform, &Deserialize); });
}

OGRSpatialReference LongitudeFirstWgs84() {
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return wgs84;
}

// Pixel/line positions through a geotransform, each marked ok.
void PixelsToPositions(const double* t, int count, double* x, double* y, int* ok) {
  for (int i = 0; i < count; ++i) {
    const double px = x[i], py = y[i];
    x[i] = t[0] + px * t[1] + py * t[2];
    y[i] = t[3] + px * t[4] + py * t[5];
    ok[i] = TRUE;
  }
}

// The weights of the cubic through points -1, 0, 1 and 2 at u.
void CubicWeights(double u, double w[4]) {
  const double a = u + 1, b = u - 1, c = u - 2;
  w[0] = -u * b * c / 6;
  w[1] = a * b * c / 2;
  w[2] = -a * u * c / 2;
  w[3] = a * u * b / 6;
}

// Which side of the source a position lies beyond by a margin: 0 for none.
int SideBeyond(const GridTransformSetup& s, double px, double py) {
  constexpr double kMargin = 16;
  if (s.SourceCols <= 0) return 0;
  if (px < -kMargin) return 1;
  if (px > s.SourceCols + kMargin) return 2;
  if (py < -kMargin) return 3;
  if (py > s.SourceRows + kMargin) return 4;
  return 0;
}

}  // namespace

GridTransformer::GridTransformer(std::shared_ptr<const GridTransformSetup> setup, Origin origin)
    : parts_(std::make_unique<Parts>()) {
  RegisterWithGdal();
  parts_->setup = std::move(setup);
  GDALTransformerInfo& info = parts_->argument.info;
  std::memcpy(info.abySignature, GDAL_GTI2_SIGNATURE, std::strlen(GDAL_GTI2_SIGNATURE));
  info.pszClassName = kClassName;
  info.pfnTransform = &GridTransformer::Transform;
  info.pfnCleanup = &Cleanup;
  info.pfnSerialize = &Serialize;
  info.pfnCreateSimilar = nullptr;
  parts_->argument.self = this;
  parts_->madeByGdal = origin == Origin::GdalCopy;
  // The first transformer finds out at once whether GDAL can transform at
  // all. The copies GDAL makes for its threads come from a setup that
  // could, and most never ask for an exact position once the lattice is
  // there: looking the transformation up again in PROJ's database would
  // hold up each thread's first piece for nothing.
  if (!parts_->setup->Same && !parts_->madeByGdal) parts_->MakeToSource();
}

void GridTransformer::Parts::MakeToSource() {
  const OGRSpatialReference wgs84 = LongitudeFirstWgs84();
  OGRSpatialReference target = setup->Target;
  target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  toSource.reset(OGRCreateCoordinateTransformation(&target, &wgs84));
  if (!toSource)
    throw Error("GDAL can not transform between latitude and longitude and the coordinate system " +
                std::string(target.GetName() ? target.GetName() : "asked for"));
}

GridTransformer::~GridTransformer() = default;

void* GridTransformer::Argument() { return &parts_->argument; }

const GridTransformSetup& GridTransformer::Setup() const { return *parts_->setup; }

bool GridTransformer::MadeByGdal() const { return parts_->madeByGdal; }

int GridTransformer::Transform(void* argument, int targetToSource, int count, double* x, double* y, double*,
                               int* ok) {
  GridTransformer* self = static_cast<GdalArgument*>(argument)->self;
  if (targetToSource)
    self->TargetToSource(count, x, y, ok);
  else
    self->SourceToTarget(count, x, y, ok);
  return TRUE;
}

void GridTransformer::Parts::ToSourcePixels(int count, double* x, double* y, int* ok) {
  const GridTransformSetup& s = *setup;
  PixelsToPositions(s.TargetTransform, count, x, y, ok);
  if (!s.Same) {
    // Called from GDAL's threads, where nothing may be thrown.
    if (!toSource) {
      try {
        MakeToSource();
      } catch (const std::exception&) {
        std::fill(ok, ok + count, FALSE);
        return;
      }
    }
    toSource->Transform(count, x, y, nullptr, nullptr, ok);
  }
  const double* g = s.SourceTransform;
  const double west = s.SourceCentreLongitude - 180.0;
  for (int i = 0; i < count; ++i) {
    if (!ok[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) {
      ok[i] = FALSE;
      continue;
    }
    double lon = x[i];
    if (!s.Same) lon -= 360.0 * std::floor((lon - west) / 360.0);
    x[i] = (lon - g[0]) / g[1];
    y[i] = (y[i] - g[3]) / g[5];
  }
}

void GridTransformer::TargetToSourceExactly(int count, double* x, double* y, int* ok) {
  parts_->ToSourcePixels(count, x, y, ok);
}

void GridTransformer::TargetToSource(int count, double* x, double* y, int* ok) {
  Parts& p = *parts_;
  const PositionLattice* lattice = p.setup->Lattice;
  if (!lattice) {
    p.ToSourcePixels(count, x, y, ok);
    return;
  }
  p.exact.clear();
  lattice->Interpolate(count, x, y, ok, p.exact, p.scratch);
  if (p.exact.empty()) return;
  const auto m = p.exact.size();
  p.ex.resize(m), p.ey.resize(m), p.eok.resize(m);
  for (std::size_t j = 0; j < m; ++j) p.ex[j] = x[p.exact[j]], p.ey[j] = y[p.exact[j]];
  p.ToSourcePixels(static_cast<int>(m), p.ex.data(), p.ey.data(), p.eok.data());
  for (std::size_t j = 0; j < m; ++j) {
    const int i = p.exact[j];
    x[i] = p.ex[j], y[i] = p.ey[j], ok[i] = p.eok[j];
  }
}

void GridTransformer::SourceToTarget(int count, double* x, double* y, int* ok) {
  const GridTransformSetup& s = *parts_->setup;
  PixelsToPositions(s.SourceTransform, count, x, y, ok);
  if (!s.Same) {
    // Seldom asked for (the warper's threads never ask): made when first
    // wanted.
    if (!parts_->toTarget) {
      const OGRSpatialReference wgs84 = LongitudeFirstWgs84();
      OGRSpatialReference target = s.Target;
      target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      parts_->toTarget.reset(OGRCreateCoordinateTransformation(&wgs84, &target));
    }
    if (!parts_->toTarget) {
      std::fill(ok, ok + count, FALSE);
      return;
    }
    parts_->toTarget->Transform(count, x, y, nullptr, nullptr, ok);
  }
  const double* t = s.TargetTransform;
  for (int i = 0; i < count; ++i) {
    if (!ok[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) {
      ok[i] = FALSE;
      continue;
    }
    x[i] = (x[i] - t[0]) / t[1];
    y[i] = (y[i] - t[3]) / t[5];
  }
}

PositionLattice::PositionLattice(GridTransformer& transformer, double x0, double y0, double x1, double y1) {
  constexpr double step = kStep;
  x0_ = x0 - step;
  y0_ = y0 - step;
  cols_ = static_cast<int>(std::ceil((x1 - x0) / step)) + 4;
  rows_ = static_cast<int>(std::ceil((y1 - y0) / step)) + 4;
  const auto nodes = static_cast<std::size_t>(cols_) * rows_;
  sx_.resize(nodes), sy_.resize(nodes), ok_.resize(nodes);
  for (int j = 0; j < rows_; ++j)
    for (int i = 0; i < cols_; ++i) {
      sx_[j * cols_ + i] = x0_ + i * step;
      sy_[j * cols_ + i] = y0_ + j * step;
    }
  transformer.TargetToSourceExactly(static_cast<int>(nodes), sx_.data(), sy_.data(), ok_.data());

  const int cellCols = cols_ - 1, cellRows = rows_ - 1;
  const auto cells = static_cast<std::size_t>(cellCols) * cellRows;
  centreX_.resize(cells), centreY_.resize(cells), centreOk_.resize(cells);
  for (int j = 0; j < cellRows; ++j)
    for (int i = 0; i < cellCols; ++i) {
      centreX_[j * cellCols + i] = x0_ + (i + 0.5) * step;
      centreY_[j * cellCols + i] = y0_ + (j + 0.5) * step;
    }
  transformer.TargetToSourceExactly(static_cast<int>(cells), centreX_.data(), centreY_.data(), centreOk_.data());

  const GridTransformSetup& setup = transformer.Setup();
  setup_ = &setup;
  double w[4];
  CubicWeights(0.5, w);
  cells_.assign(cells, Cell::Exact);
  bool spherical = false;
  for (int j = 1; j + 2 < rows_; ++j)
    for (int i = 1; i + 2 < cols_; ++i) {
      const std::size_t c = static_cast<std::size_t>(j) * cellCols + i;
      if (!centreOk_[c]) continue;
      bool all = true;
      int side = SideBeyond(setup, centreX_[c], centreY_[c]);
      double ix = 0, iy = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const std::size_t n = static_cast<std::size_t>(j - 1 + a) * cols_ + (i - 1 + b);
          all = all && ok_[n];
          if (side && SideBeyond(setup, sx_[n], sy_[n]) != side) side = 0;
          ix += w[a] * w[b] * sx_[n];
          iy += w[a] * w[b] * sy_[n];
        }
      if (!all) continue;
      if (side)
        cells_[c] = Cell::Beyond;
      else if (std::abs(ix - centreX_[c]) + std::abs(iy - centreY_[c]) <= kTolerance)
        cells_[c] = Cell::Interpolated;
      else
        spherical = true;
    }
  if (!spherical) return;

  // Near a pole a degree of longitude is short and the positions curve
  // where the points on the sphere they stand for do not: the cells that
  // failed are tried again through those points' unit vectors.
  ux_.resize(nodes), uy_.resize(nodes), uz_.resize(nodes);
  for (std::size_t n = 0; n < nodes; ++n)
    if (ok_[n]) UnitVector(sx_[n], sy_[n], ux_[n], uy_[n], uz_[n]);
  for (int j = 1; j + 2 < rows_; ++j)
    for (int i = 1; i + 2 < cols_; ++i) {
      const std::size_t c = static_cast<std::size_t>(j) * cellCols + i;
      if (cells_[c] != Cell::Exact || !centreOk_[c]) continue;
      bool all = true;
      double vx = 0, vy = 0, vz = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const std::size_t n = static_cast<std::size_t>(j - 1 + a) * cols_ + (i - 1 + b);
          all = all && ok_[n];
          vx += w[a] * w[b] * ux_[n], vy += w[a] * w[b] * uy_[n], vz += w[a] * w[b] * uz_[n];
        }
      double px, py;
      SourcePixel(vx, vy, vz, px, py);
      if (all && std::abs(px - centreX_[c]) + std::abs(py - centreY_[c]) <= kTolerance) cells_[c] = Cell::Spherical;
    }
}

void PositionLattice::UnitVector(double px, double py, double& x, double& y, double& z) const {
  constexpr double radians = std::numbers::pi / 180;
  const double* g = setup_->SourceTransform;
  const double lon = (g[0] + px * g[1]) * radians, lat = (g[3] + py * g[5]) * radians;
  x = std::cos(lat) * std::cos(lon);
  y = std::cos(lat) * std::sin(lon);
  z = std::sin(lat);
}

void PositionLattice::SourcePixel(double x, double y, double z, double& px, double& py) const {
  constexpr double degrees = 180 / std::numbers::pi;
  const GridTransformSetup& s = *setup_;
  double lon = std::atan2(y, x) * degrees;
  const double lat = std::atan2(z, std::hypot(x, y)) * degrees;
  const double west = s.SourceCentreLongitude - 180.0;
  lon -= 360.0 * std::floor((lon - west) / 360.0);
  px = (lon - s.SourceTransform[0]) / s.SourceTransform[1];
  py = (lat - s.SourceTransform[3]) / s.SourceTransform[5];
}

void PositionLattice::CombineRows(int j, double v, int first, int last, Scratch& scratch) const {
  first = std::max(first, 0);
  last = std::min(last, cols_ - 1);
  double wv[4];
  CubicWeights(v, wv);
  scratch.rowX.resize(cols_);
  scratch.rowY.resize(cols_);
  for (int c = first; c <= last; ++c) scratch.rowX[c] = scratch.rowY[c] = 0;
  for (int a = 0; a < 4; ++a) {
    const std::size_t row = static_cast<std::size_t>(j - 1 + a) * cols_;
    for (int c = first; c <= last; ++c) scratch.rowX[c] += wv[a] * sx_[row + c], scratch.rowY[c] += wv[a] * sy_[row + c];
  }
  scratch.rowUnits = false;
  scratch.rowJ = j;
  scratch.rowV = v;
  scratch.rowFirst = first;
  scratch.rowLast = last;
}

void PositionLattice::CombineUnitRows(Scratch& scratch) const {
  if (scratch.rowUnits) return;
  double wv[4];
  CubicWeights(scratch.rowV, wv);
  for (auto* row : {&scratch.rowUX, &scratch.rowUY, &scratch.rowUZ}) row->assign(cols_, 0.0);
  for (int a = 0; a < 4; ++a) {
    const std::size_t row = static_cast<std::size_t>(scratch.rowJ - 1 + a) * cols_;
    for (int c = scratch.rowFirst; c <= scratch.rowLast; ++c) {
      scratch.rowUX[c] += wv[a] * ux_[row + c];
      scratch.rowUY[c] += wv[a] * uy_[row + c];
      scratch.rowUZ[c] += wv[a] * uz_[row + c];
    }
  }
  scratch.rowUnits = true;
}

// One point from the combined rows, i the cell's column, w its weights.
void PositionLattice::FromRows(const Scratch& scratch, Cell cell, int i, const double* w, double& x,
                               double& y) const {
  auto at = [&](const std::vector<double>& row) {
    const double* r = &row[i - 1];
    return w[0] * r[0] + w[1] * r[1] + w[2] * r[2] + w[3] * r[3];
  };
  if (cell == Cell::Interpolated) {
    x = at(scratch.rowX);
    y = at(scratch.rowY);
  } else {
    SourcePixel(at(scratch.rowUX), at(scratch.rowUY), at(scratch.rowUZ), x, y);
  }
}

void PositionLattice::Interpolate(int count, double* x, double* y, int* ok, std::vector<int>& exact,
                                  Scratch& scratch) const {
  if (count <= 0) return;
  const int cellCols = cols_ - 1;
  // The warper asks for a row of pixels one apart at a time: the lattice's
  // rows are combined once for the row's line, and the weights along it
  // come back every kStep pixels.
  const double q0 = x[0] - x0_;
  bool row = q0 >= 0;
  for (int p = 1; p < count && row; ++p) row = y[p] == y[0] && x[p] == x[0] + p;
  if (row) {
    const double fy = (y[0] - y0_) / kStep;
    const int j = static_cast<int>(std::floor(fy));
    if (!(j >= 1 && j + 2 < rows_)) {
      for (int p = 0; p < count; ++p) exact.push_back(p);
      return;
    }
    // Pixel p lies q0 + p lattice pixels from the lattice's first point:
    // in cell (q0 + p) / kStep, at the same place in it every kStep pixels.
    const auto whole = static_cast<std::int64_t>(std::floor(q0));
    CombineRows(j, fy - j, static_cast<int>(whole / kStep) - 1, static_cast<int>((whole + count - 1) / kStep) + 2,
                scratch);
    const double part = q0 - static_cast<double>(whole);
    double w[kStep][4];
    for (int k = 0; k < kStep; ++k) CubicWeights((k + part) / kStep, w[k]);
    const Cell* cells = &cells_[static_cast<std::size_t>(j) * cellCols];
    for (int p = 0; p < count; ++p) {
      const std::int64_t q = whole + p;
      const auto i = static_cast<int>(q / kStep);
      if (!(i >= 1 && i + 2 < cols_) || cells[i] == Cell::Exact) {
        exact.push_back(p);
        continue;
      }
      if (cells[i] == Cell::Beyond) {
        ok[p] = FALSE;
        continue;
      }
      if (cells[i] == Cell::Spherical) CombineUnitRows(scratch);
      FromRows(scratch, cells[i], i, w[q % kStep], x[p], y[p]);
      ok[p] = TRUE;
    }
    return;
  }
  for (int p = 0; p < count; ++p) {
    const double fx = (x[p] - x0_) / kStep, fy = (y[p] - y0_) / kStep;
    const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
    if (!(i >= 1 && i + 2 < cols_ && j >= 1 && j + 2 < rows_)) {
      exact.push_back(p);
      continue;
    }
    const Cell cell = cells_[static_cast<std::size_t>(j) * cellCols + i];
    if (cell == Cell::Exact) {
      exact.push_back(p);
      continue;
    }
    if (cell == Cell::Beyond) {
      ok[p] = FALSE;
      continue;
    }
    CombineRows(j, fy - j, i - 1, i + 2, scratch);
    if (cell == Cell::Spherical) CombineUnitRows(scratch);
    double wu[4];
    CubicWeights(fx - i, wu);
    FromRows(scratch, cell, i, wu, x[p], y[p]);
    ok[p] = TRUE;
  }
}

}  // namespace orolith
