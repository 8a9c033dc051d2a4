#include "conversion/gdal/TargetGridStage.h"

#include <cpl_string.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/gdal/GdalLibrary.h"
#include "conversion/gdal/GridDataset.h"
#include "conversion/gdal/GridTransformer.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

// A band of warped rows is kept for the sink's next reads: no bigger than
// this, and made smaller while the samples it is warped from would take more
// than kSourceBytes (32-bit working heights and a validity bit each).
constexpr std::int64_t kChunkBytes = std::int64_t{4} << 20;
constexpr double kSourceBytes = 12.0 * (1 << 20);
constexpr double kSourceBytesPerSample = 4.125;
// The rows of the grid before under a band are read once for all its
// pieces when they take no more than this.
constexpr double kHeldBytes = 12.0 * (1 << 20);
// Every this many target pixels inside a piece is looked at for where its
// samples lie, besides every pixel along the piece's edges.
constexpr int kInteriorStep = 16;
constexpr std::int64_t kMinPieceWidth = 256;

std::string Text(double v) { return FormatGeneral(v, '.'); }

// The outer edges of the cells of a grid of latitude and longitude.
struct Area {
  double West, East, North, South;
  double CentreLongitude() const { return (West + East) / 2; }
  double CentreLatitude() const { return (North + South) / 2; }
};

bool HasNodes(const GridGeometry& g) { return g.RowCount() > 0 && g.ColCount() > 0; }

Area AreaOf(const GridGeometry& g) {
  if (!HasNodes(g)) return {g.Window.West, g.Window.East, g.Window.North, g.Window.South};
  const double sx = std::abs(g.Cols.Spacing()) / 2, sy = std::abs(g.Rows.Spacing()) / 2;
  return {g.Cols.At(0) - sx, g.Cols.At(g.ColCount() - 1) + sx, g.Rows.At(0) + sy, g.Rows.At(g.RowCount() - 1) - sy};
}

OGRSpatialReference Wgs84() {
  OGRSpatialReference wgs84;
  wgs84.importFromEPSG(4326);
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return wgs84;
}

struct TargetSystem {
  OGRSpatialReference Srs;
  bool Same = false;  // latitude and longitude on WGS 84
  std::optional<UtmZone> Zone;
  std::string Name;
};

TargetSystem TargetSystemOf(const GridGeometry& input, const TargetGrid& target) {
  StartGdal();
  GdalMessages quiet;
  TargetSystem t;
  if (target.Crs.empty()) {
    t.Srs = Wgs84();
  } else if (target.WantsUtm()) {
    t.Zone = UtmZoneOf(input);
    if (t.Srs.importFromEPSG(t.Zone->Epsg()) != OGRERR_NONE)
      throw Error("GDAL can not build the coordinate system EPSG:" + std::to_string(t.Zone->Epsg()));
  } else {
    // Names only: no file is read and nothing is fetched for a coordinate
    // system.
    if (t.Srs.SetFromUserInput(target.Crs.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) !=
        OGRERR_NONE)
      throw Error("GDAL can not build the coordinate system \"" + target.Crs + "\"" +
                  (quiet.failures.empty() ? std::string() : ": " + quiet.failures.front()));
    if (!t.Srs.IsProjected() && !t.Srs.IsGeographic())
      throw Error("The coordinate system \"" + target.Crs +
                  "\" is not one of a map: its positions are neither projected nor latitude and longitude");
    int north = 0;
    if (const int zone = t.Srs.GetUTMZone(&north); zone > 0) t.Zone = UtmZone{zone, north != 0};
  }
  t.Srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const OGRSpatialReference wgs84 = Wgs84();
  const char* const sameBut[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                 "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
  t.Same = t.Srs.IsGeographic() && t.Srs.IsSame(&wgs84, sameBut);
  const char* name = t.Srs.GetName();
  t.Name = name ? name : target.Crs;
  const char* authority = t.Srs.GetAuthorityName(nullptr);
  const char* code = t.Srs.GetAuthorityCode(nullptr);
  if (authority && code) t.Name += std::string(" (") + authority + ":" + code + ")";
  return t;
}

// How far the window reaches from the zone's central meridian, at most.
void RequireWithinZone(const Area& area, const UtmZone& zone) {
  const double cm = zone.CentralMeridian();
  const double centre = DegreesEastOf(area.CentreLongitude(), cm);
  const double half = (area.East - area.West) / 2;
  const double reach = std::max(std::abs(centre - half), std::abs(centre + half));
  if (reach > kMaxDegreesFromCentralMeridian) {
    const std::string meridian = Text(std::abs(cm)) + (cm < 0 ? "°W" : "°E");
    throw Error("The window reaches " + Text(std::round(reach * 100) / 100) + "° from " + meridian +
                ", the central meridian of " + zone.Name() + ": a UTM zone takes windows reaching at most " +
                Text(kMaxDegreesFromCentralMeridian) + "° either side of it");
  }
}

struct Box {
  double MinX = HUGE_VAL, MaxX = -HUGE_VAL, MinY = HUGE_VAL, MaxY = -HUGE_VAL;
  bool Empty() const { return !(MinX <= MaxX && MinY <= MaxY); }
};

// A point of the area's outline: its side (0 north, 1 east, 2 south, 3 west)
// and how far along it (0 .. 1).
void OutlinePoint(const Area& a, int side, double t, double& lon, double& lat) {
  switch (side) {
    case 0:
      lon = a.West + (a.East - a.West) * t, lat = a.North;
      break;
    case 1:
      lon = a.East, lat = a.North + (a.South - a.North) * t;
      break;
    case 2:
      lon = a.East + (a.West - a.East) * t, lat = a.South;
      break;
    default:
      lon = a.West, lat = a.South + (a.North - a.South) * t;
  }
}

// The bounding box of the area's footprint in the target system: its
// outline transformed at a point a sample, then either side of each
// extreme again 256 times as finely, so that the box lies within a
// millimetre's millionth of the true one.
Box FootprintBox(const Area& area, const GridGeometry& input, const TargetSystem& system) {
  std::unique_ptr<OGRCoordinateTransformation> toTarget;
  if (!system.Same) {
    const OGRSpatialReference wgs84 = Wgs84();
    toTarget.reset(OGRCreateCoordinateTransformation(&wgs84, &system.Srs));
    if (!toTarget) throw Error("GDAL can not transform latitude and longitude into " + system.Name);
  }
  const std::int64_t along[4] = {input.ColCount(), input.RowCount(), input.ColCount(), input.RowCount()};
  struct Sample {
    int side;
    double t, step;
  };
  auto transform = [&](const std::vector<Sample>& samples, Box& box, Sample* best) {
    const int n = static_cast<int>(samples.size());
    std::vector<double> x(n), y(n);
    std::vector<int> ok(n, TRUE);
    for (int i = 0; i < n; ++i) OutlinePoint(area, samples[i].side, samples[i].t, x[i], y[i]);
    if (toTarget) toTarget->Transform(n, x.data(), y.data(), nullptr, nullptr, ok.data());
    for (int i = 0; i < n; ++i) {
      if (!ok[i] || !std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
      if (x[i] < box.MinX) box.MinX = x[i], best[0] = samples[i];
      if (x[i] > box.MaxX) box.MaxX = x[i], best[1] = samples[i];
      if (y[i] < box.MinY) box.MinY = y[i], best[2] = samples[i];
      if (y[i] > box.MaxY) box.MaxY = y[i], best[3] = samples[i];
    }
  };
  std::vector<Sample> samples;
  for (int side = 0; side < 4; ++side) {
    const std::int64_t n = std::max<std::int64_t>(along[side], 4);
    for (std::int64_t i = 0; i <= n; ++i) samples.push_back({side, static_cast<double>(i) / n, 1.0 / n});
  }
  Box box;
  Sample best[4] = {};
  transform(samples, box, best);
  if (box.Empty()) return box;
  samples.clear();
  for (const Sample& b : best)
    for (int i = -256; i <= 256; ++i)
      samples.push_back({b.side, std::clamp(b.t + b.step * i / 256.0, 0.0, 1.0), b.step / 256});
  Sample unused[4];
  transform(samples, box, unused);
  return box;
}

GridGeometry EmptyTargetGeometry(const GridGeometry& input) {
  GridGeometry g;
  g.Type = HeightType::Float32;
  g.NoData = input.NoData;
  g.Window = input.Window;
  return g;
}

TargetGridPlan PlanWithSystem(const GridGeometry& input, const TargetGrid& target, const TargetSystem& system) {
  const Area area = AreaOf(input);
  TargetGridPlan plan;
  plan.Zone = system.Zone;
  plan.Method = target.Method.value_or(system.Srs.IsGeographic() ? Resampling::Average : Resampling::Bilinear);
  if (system.Zone) RequireWithinZone(area, *system.Zone);

  const char* unit = nullptr;
  if (system.Srs.IsGeographic()) {
    system.Srs.GetAngularUnits(&unit);
    plan.Spacing = std::abs(input.Rows.Spacing());
  } else {
    const double metres = system.Srs.GetLinearUnits(&unit);
    plan.Spacing =
        RoundSpacing(std::abs(input.Rows.Spacing()) * MetresPerDegreeOfLatitude(area.CentreLatitude()) / metres);
  }
  plan.Unit = unit ? unit : "";
  if (target.Spacing) {
    plan.Spacing = *target.Spacing;
    if (!(plan.Spacing > 0) || !std::isfinite(plan.Spacing))
      throw Error("The spacing " + Text(plan.Spacing) + " is not a distance greater than 0");
  }

  plan.Grid = EmptyTargetGeometry(input);
  if (!system.Same) {
    char* wkt = nullptr;
    const char* const format[] = {"FORMAT=WKT2_2019", nullptr};
    system.Srs.exportToWkt(&wkt, format);
    plan.Grid.Crs = wkt ? wkt : "";
    CPLFree(wkt);
    plan.Grid.CrsName = system.Name;
  }
  if (!HasNodes(input)) return plan;

  const Box box = FootprintBox(area, input, system);
  if (box.Empty()) throw Error("The window lies where " + system.Name + " places no point");
  const double s = plan.Spacing;
  const double width = box.MaxX - box.MinX, height = box.MaxY - box.MinY;
  if (s < 1e-6 * std::max(width, height))
    throw Error("The spacing " + Text(s) + " " + plan.Unit + " is less than a millionth of the window's footprint, " +
                Text(width) + " x " + Text(height) + " " + plan.Unit);
  // Cells on whole multiples of the spacing, as many as the footprint's
  // box reaches into: an edge on a multiple (as a tile's edge often is on
  // a geographic grid) takes no cell beyond it for the rounding's sake.
  constexpr double kOnMultiple = 1e-9;
  const double minX = std::floor(box.MinX / s + kOnMultiple) * s, maxX = std::ceil(box.MaxX / s - kOnMultiple) * s;
  const double minY = std::floor(box.MinY / s + kOnMultiple) * s, maxY = std::ceil(box.MaxY / s - kOnMultiple) * s;
  const double cols = std::max(1.0, std::round((maxX - minX) / s)), rows = std::max(1.0, std::round((maxY - minY) / s));
  constexpr double kMaxSide = std::numeric_limits<std::int32_t>::max();
  if (cols > kMaxSide || rows > kMaxSide)
    throw Error("The spacing " + Text(s) + " " + plan.Unit + " gives " + Text(cols) + " columns and " + Text(rows) +
                " rows: a grid holds at most " + Text(kMaxSide) + " a side");
  plan.Grid.Cols = {minX + s / 2, s, 1, 1, static_cast<std::int64_t>(cols)};
  plan.Grid.Rows = {maxY - s / 2, -s, 1, 1, static_cast<std::int64_t>(rows)};
  return plan;
}

}  // namespace

UtmZone UtmZoneOf(const GridGeometry& input) {
  const Area area = AreaOf(input);
  return UtmZoneAt(area.CentreLatitude(), area.CentreLongitude());
}

std::string TargetCrsName(const GridGeometry& input, const TargetGrid& target) {
  return TargetSystemOf(input, target).Name;
}

TargetGridPlan PlanTargetGrid(const GridGeometry& input, const TargetGrid& target) {
  return PlanWithSystem(input, target, TargetSystemOf(input, target));
}

// The grid before the stage, with the rows a band is warped from read once
// for all the band's pieces: each piece would otherwise read every column of
// its rows again, those that lie under its neighbours too.
class HeldRows final : public GridReader {
 public:
  explicit HeldRows(GridReader& input) : input_(input) {}
  const GridGeometry& Geometry() const override { return input_.Geometry(); }

  void Hold(RowSpan rows) {
    first_ = -1;  // until the read has succeeded
    input_.Read(rows, held_);
    first_ = rows.First;
  }
  void Release() {
    first_ = -1;
    held_ = HeightBlock();
  }

  void Read(RowSpan rows, HeightBlock& out) override {
    if (first_ < 0 || rows.First < first_ || rows.First + rows.Count > first_ + held_.Rows()) {
      input_.Read(rows, out);
      return;
    }
    out.Resize(held_.Type(), rows.Count, held_.Cols());
    out.SetNoDataCode(held_.NoDataCode());
    const std::int64_t from = rows.First - first_;
    if (held_.Type() == HeightType::Int16)
      std::copy(held_.Int16Row(from), held_.Int16Row(from + rows.Count), out.Int16());
    else
      std::copy(held_.Float32Row(from), held_.Float32Row(from + rows.Count), out.Float32());
  }

 private:
  GridReader& input_;
  HeightBlock held_;
  std::int64_t first_ = -1;
};

struct TargetGridStage::Warp {
  explicit Warp(GridReader& input) : held(input) {}

  TargetGridPlan plan;
  HeldRows held;
  std::shared_ptr<GridTransformSetup> setup;
  std::unique_ptr<GridTransformer> transformer;
  std::unique_ptr<GridDataset> source;
  std::unique_ptr<GDALWarpOperation> operation;
  std::int64_t sourceCols = 0, sourceRows = 0;
  int pad = 1;
  // Where the poles lie in target pixels, when the target places them.
  std::vector<std::pair<double, double>> poles;
  std::vector<double> poleRows;
  // The band last warped.
  HeightBlock band;
  std::int64_t bandFirst = -1;

  struct Window {
    std::int64_t X = 0, Y = 0, Cols = 0, Rows = 0;
    bool Empty() const { return Cols <= 0 || Rows <= 0; }
    double Bytes() const { return static_cast<double>(Cols * Rows) * kSourceBytesPerSample; }
  };
  // The samples of the grid before that the nodes of rows, columns first ..
  // first + count - 1, are taken from.
  Window SourceWindow(RowSpan rows, std::int64_t first, std::int64_t count) const;
  std::optional<PositionLattice> bandLattice;
  // Warps those nodes into out (the band's rows, every column).
  void Fill(RowSpan rows, std::int64_t first, std::int64_t count, float* out);
  void WarpBandFor(RowSpan rows);
  std::vector<float> tile;

  ~Warp() {
    // The warper's threads hold copies of the transformer, made from the
    // setup: it goes first.
    operation.reset();
    if (setup) setup->Lattice = nullptr;
  }
};

TargetGridStage::Warp::Window TargetGridStage::Warp::SourceWindow(RowSpan rows, std::int64_t first,
                                                                   std::int64_t count) const {
  std::vector<double> x, y;
  auto add = [&](std::int64_t px, std::int64_t py) {
    x.push_back(static_cast<double>(px));
    y.push_back(static_cast<double>(py));
  };
  const std::int64_t top = rows.First, bottom = rows.First + rows.Count, left = first, right = first + count;
  // Every pixel's corner along the edges, and inside every kInteriorStep-th.
  for (std::int64_t i = left; i <= right; ++i) add(i, top), add(i, bottom);
  for (std::int64_t r = top + 1; r < bottom; ++r) add(left, r), add(right, r);
  for (std::int64_t r = top + kInteriorStep / 2; r < bottom; r += kInteriorStep)
    for (std::int64_t i = left + kInteriorStep / 2; i < right; i += kInteriorStep) add(i, r);
  const int n = static_cast<int>(x.size());
  std::vector<int> ok(n);
  transformer->TargetToSource(n, x.data(), y.data(), ok.data());
  double minX = HUGE_VAL, maxX = -HUGE_VAL, minY = HUGE_VAL, maxY = -HUGE_VAL;
  for (int i = 0; i < n; ++i) {
    if (!ok[i]) continue;
    minX = std::min(minX, x[i]), maxX = std::max(maxX, x[i]);
    minY = std::min(minY, y[i]), maxY = std::max(maxY, y[i]);
  }
  // A pole inside is a row of the source that no edge reaches, and every
  // longitude meets there.
  for (std::size_t p = 0; p < poles.size(); ++p) {
    const auto [px, py] = poles[p];
    if (px >= static_cast<double>(left) && px <= static_cast<double>(right) && py >= static_cast<double>(top) &&
        py <= static_cast<double>(bottom)) {
      minX = -HUGE_VAL, maxX = HUGE_VAL;
      minY = std::min(minY, poleRows[p]), maxY = std::max(maxY, poleRows[p]);
    }
  }
  if (!(minX <= maxX && minY <= maxY)) return {};
  auto clampTo = [](double v, std::int64_t high) {
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(high)));
  };
  Window w;
  w.X = clampTo(std::floor(minX) - pad, sourceCols);
  w.Y = clampTo(std::floor(minY) - pad, sourceRows);
  w.Cols = clampTo(std::ceil(maxX) + pad, sourceCols) - w.X;
  w.Rows = clampTo(std::ceil(maxY) + pad, sourceRows) - w.Y;
  return w;
}

void TargetGridStage::Warp::Fill(RowSpan rows, std::int64_t first, std::int64_t count, float* out) {
  const Window w = SourceWindow(rows, first, count);
  if (w.Empty()) return;
  // Too many samples under the piece: halves of its longer side.
  if (w.Bytes() > kSourceBytes && (rows.Count > 1 || count > 1)) {
    if (rows.Count >= count) {
      const std::int64_t half = rows.Count / 2;
      Fill({rows.First, half}, first, count, out);
      Fill({rows.First + half, rows.Count - half}, first, count, out + half * plan.Grid.ColCount());
    } else {
      const std::int64_t half = count / 2;
      Fill(rows, first, half, out);
      Fill(rows, first + half, count - half, out);
    }
    return;
  }
  const std::int64_t cols = plan.Grid.ColCount();
  const bool whole = first == 0 && count == cols;
  float* target = out;
  if (!whole) {
    tile.assign(static_cast<std::size_t>(rows.Count * count), NAN);
    target = tile.data();
  }
  GdalMessages messages;
  const CPLErr result = operation->WarpRegionToBuffer(
      static_cast<int>(first), static_cast<int>(rows.First), static_cast<int>(count), static_cast<int>(rows.Count),
      target, GDT_Float32, static_cast<int>(w.X), static_cast<int>(w.Y), static_cast<int>(w.Cols),
      static_cast<int>(w.Rows));
  if (source->ReadFailure()) throw Error(*source->ReadFailure());
  if (result != CE_None)
    throw Error("GDAL could not place the heights on the grid: " +
                (messages.failures.empty() ? std::string("the warp failed") : messages.failures.front()));
  if (!whole)
    for (std::int64_t r = 0; r < rows.Count; ++r)
      std::copy(tile.data() + r * count, tile.data() + (r + 1) * count, out + r * cols + first);
}

void TargetGridStage::Warp::WarpBandFor(RowSpan rows) {
  const std::int64_t total = plan.Grid.RowCount(), cols = plan.Grid.ColCount();
  const bool upwards = bandFirst >= 0 && rows.First < bandFirst;
  std::int64_t count = std::min(total, std::max(rows.Count, kChunkBytes / std::max<std::int64_t>(cols * 4, 1)));
  // Onwards in the direction the reads go, as far as the grid does.
  const std::int64_t first = upwards ? std::max<std::int64_t>(rows.First + rows.Count - count, 0) : rows.First;
  count = std::min(count, total - first);
  band.Resize(HeightType::Float32, count, cols);
  bandFirst = -1;  // until it is filled
  std::fill(band.Float32(), band.Float32() + band.Size(), NAN);
  setup->Lattice = nullptr;
  bandLattice.emplace(*transformer, 0, static_cast<double>(first), static_cast<double>(cols),
                      static_cast<double>(first + count));
  setup->Lattice = &*bandLattice;
  // Pieces about as wide as the band is high: the samples under a square
  // lie closer together than under a row across the whole grid.
  const std::int64_t width = std::max<std::int64_t>(count, kMinPieceWidth);
  if (width < cols) {
    const Window under = SourceWindow({first, count}, 0, cols);
    const int bytes = held.Geometry().Type == HeightType::Int16 ? 2 : 4;
    if (!under.Empty() && static_cast<double>(under.Rows * sourceCols * bytes) <= kHeldBytes)
      held.Hold({under.Y, under.Rows});
  }
  for (std::int64_t left = 0; left < cols; left += width)
    Fill({first, count}, left, std::min(width, cols - left), band.Float32());
  held.Release();
  bandFirst = first;
}

TargetGridStage::TargetGridStage(GridReader& input, const TargetGrid& target)
    : Stage(input), warp_(std::make_unique<Warp>(input)) {
  Warp& w = *warp_;
  const GridGeometry& in = input.Geometry();
  const TargetSystem system = TargetSystemOf(in, target);
  w.plan = PlanWithSystem(in, target, system);
  if (!HasNodes(w.plan.Grid)) return;
  w.sourceCols = in.ColCount();
  w.sourceRows = in.RowCount();
  w.pad = w.plan.Method == Resampling::Cubic ? 3 : 2;

  const bool int16 = in.Type == HeightType::Int16;
  const double sourceNoData = int16 ? in.NoData : NAN;
  w.source = std::make_unique<GridDataset>(w.held, int16 ? GDT_Int16 : GDT_Float32, sourceNoData);

  w.setup = std::make_shared<GridTransformSetup>();
  w.setup->Same = w.plan.Grid.Crs.empty();
  // The system as it was built, not read back from the plan's text: a
  // system read from WKT has lost the database's names of its parts, and
  // GDAL would look each up again before it transforms.
  if (!w.setup->Same) w.setup->Target = system.Srs;
  GridGeoTransform(in, w.setup->SourceTransform);
  GridGeoTransform(w.plan.Grid, w.setup->TargetTransform);
  w.setup->SourceCentreLongitude = AreaOf(in).CentreLongitude();
  w.setup->SourceCols = static_cast<double>(in.ColCount());
  w.setup->SourceRows = static_cast<double>(in.RowCount());
  w.transformer = std::make_unique<GridTransformer>(w.setup);

  // Where the poles fall in the target, for the bands that hold them.
  for (const double lat : {90.0, -90.0}) {
    double x = w.setup->SourceCentreLongitude, y = lat;
    double px = (x - w.setup->SourceTransform[0]) / w.setup->SourceTransform[1];
    double py = (y - w.setup->SourceTransform[3]) / w.setup->SourceTransform[5];
    const double row = py;
    int ok = FALSE;
    w.transformer->SourceToTarget(1, &px, &py, &ok);
    if (ok) {
      w.poles.emplace_back(px, py);
      w.poleRows.push_back(row);
    }
  }

  GDALWarpOptions* options = GDALCreateWarpOptions();
  options->hSrcDS = w.source.get();
  options->nBandCount = 1;
  options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  options->panSrcBands[0] = 1;
  options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
  options->panDstBands[0] = 1;
  options->eWorkingDataType = GDT_Float32;
  options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
  options->padfSrcNoDataReal[0] = sourceNoData;
  options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
  options->padfDstNoDataReal[0] = NAN;
  options->pfnTransformer = &GridTransformer::Transform;
  options->pTransformerArg = w.transformer->Argument();
  switch (w.plan.Method) {
    case Resampling::Nearest:
      options->eResampleAlg = GRA_NearestNeighbour;
      break;
    case Resampling::Bilinear:
      options->eResampleAlg = GRA_Bilinear;
      break;
    case Resampling::Cubic:
      options->eResampleAlg = GRA_Cubic;
      break;
    case Resampling::Average:
      options->eResampleAlg = GRA_Average;
      break;
  }
  CPLStringList warpOptions;
  warpOptions.SetNameValue("NUM_THREADS", "ALL_CPUS");
  // The kernel's footprint stays that of its name, as wide at every node
  // whatever part of the grid a band holds: GDAL would otherwise widen it by
  // the ratio of the band's size to its samples', which differs from band
  // to band and from window to window.
  if (w.plan.Method != Resampling::Average) {
    warpOptions.SetNameValue("XSCALE", "1");
    warpOptions.SetNameValue("YSCALE", "1");
  }
  options->papszWarpOptions = warpOptions.StealList();

  GdalMessages messages;
  w.operation = std::make_unique<GDALWarpOperation>();
  const CPLErr made = w.operation->Initialize(options);
  GDALDestroyWarpOptions(options);
  if (made != CE_None)
    throw Error("GDAL can not set up the warp: " +
                (messages.failures.empty() ? std::string("it refused its options") : messages.failures.front()));
}

TargetGridStage::~TargetGridStage() = default;

const GridGeometry& TargetGridStage::Geometry() const { return warp_->plan.Grid; }

const TargetGridPlan& TargetGridStage::Plan() const { return warp_->plan; }

RowSpan TargetGridStage::RowsNeeded(RowSpan rows) const {
  const Warp& w = *warp_;
  const std::int64_t first = std::max<std::int64_t>(rows.First, 0);
  const std::int64_t last = std::min(rows.First + rows.Count, w.plan.Grid.RowCount());
  if (!w.operation || last <= first) return {0, 0};
  const Warp::Window window = w.SourceWindow({first, last - first}, 0, w.plan.Grid.ColCount());
  if (window.Empty()) return {window.Y, 0};
  return {window.Y, window.Rows};
}

void TargetGridStage::Read(RowSpan rows, HeightBlock& out) {
  Warp& w = *warp_;
  const std::int64_t cols = w.plan.Grid.ColCount();
  out.Resize(HeightType::Float32, rows.Count, cols);
  std::fill(out.Float32(), out.Float32() + out.Size(), NAN);
  const std::int64_t first = std::max<std::int64_t>(rows.First, 0);
  const std::int64_t last = std::min(rows.First + rows.Count, w.plan.Grid.RowCount());
  if (!w.operation || last <= first) return;
  const RowSpan inside{first, last - first};
  if (w.bandFirst < 0 || first < w.bandFirst || last > w.bandFirst + w.band.Rows()) w.WarpBandFor(inside);
  std::copy(w.band.Float32Row(first - w.bandFirst), w.band.Float32Row(last - w.bandFirst),
            out.Float32Row(first - rows.First));
}

StageMaker TargetGridStageMaker(const TargetGrid& target) {
  return [target](GridReader& input) -> std::unique_ptr<Stage> {
    return std::make_unique<TargetGridStage>(input, target);
  };
}

std::vector<GeoPoint> TargetGridOutline(const GridGeometry& input, const TargetGrid& target, int pointsPerSide) {
  const TargetSystem system = TargetSystemOf(input, target);
  const TargetGridPlan plan = PlanWithSystem(input, target, system);
  const GridGeometry& g = plan.Grid;
  if (!HasNodes(g)) return {};
  auto setup = std::make_shared<GridTransformSetup>();
  setup->Same = g.Crs.empty();
  if (!setup->Same) setup->Target = system.Srs;
  // Positions as they are: target coordinates in, degrees out.
  const double identity[6] = {0, 1, 0, 0, 0, 1};
  std::copy(identity, identity + 6, setup->SourceTransform);
  std::copy(identity, identity + 6, setup->TargetTransform);
  setup->SourceCentreLongitude = AreaOf(input).CentreLongitude();
  GridTransformer transformer(setup);

  const double s = plan.Spacing;
  const double west = g.Cols.At(0) - s / 2, east = g.Cols.At(g.ColCount() - 1) + s / 2;
  const double north = g.Rows.At(0) + s / 2, south = g.Rows.At(g.RowCount() - 1) - s / 2;
  const Area corners{west, east, north, south};
  const int n = std::max(pointsPerSide, 2);
  std::vector<double> x, y;
  for (int side = 0; side < 4; ++side)
    for (int i = 0; i < n; ++i) {
      double px, py;
      OutlinePoint(corners, side, static_cast<double>(i) / n, px, py);
      x.push_back(px), y.push_back(py);
    }
  std::vector<int> ok(x.size());
  transformer.TargetToSourceExactly(static_cast<int>(x.size()), x.data(), y.data(), ok.data());
  std::vector<GeoPoint> outline;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (ok[i]) outline.push_back({y[i], x[i]});
  return outline;
}

}  // namespace orolith
