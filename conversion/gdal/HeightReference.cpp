/*
 * Changes the surface that heights in a latitude and longitude grid are measured from, a block of
 * rows at a time. HeightChange looks up each geoid side when it is built, and its stage maker
 * makes a HeightShift that reads the input rows, adds the undulation N of the "from" geoid and
 * subtracts that of the "to" geoid. A Geoid gets from PROJ the transformation through its grid,
 * either by EPSG code or from a user's grid file, and reads the grid's node layout through GDAL.
 * GeoidOnGrid works out column weights once, then for each block asks PROJ for N only at the nodes
 * the block spans and interpolates them bilinearly onto the grid's nodes.
 */
#include "conversion/gdal/HeightReference.h"

#include <gdal_priv.h>
#include <proj.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/gdal/GdalLibrary.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// Each byte goes through unsigned char, as std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The nodes of a geoid's grid: node (i, j) at (Lon0 + i x StepLon,
// Lat0 + j x StepLat); round the globe i runs on past the last column.
struct GeoidLattice {
  // StepLat keeps the sign of the geotransform's row step, so it is negative for a grid stored
  // north first; WeightsAlong works with either sign.
  double Lon0 = 0, Lat0 = 0, StepLon = 0, StepLat = 0;
  std::int64_t Cols = 0, Rows = 0;
  bool Global = false;
};

// A PROJ context of its own, PROJ's messages kept instead of printed.
class ProjContext {
 public:
  ProjContext() : ctx_(proj_context_create()) {
    // Only error-level messages are kept, each replacing the one before, so Failure reports the
    // latest.
    proj_log_func(ctx_, this, [](void* self, int level, const char* text) {
      if (level == PJ_LOG_ERROR && text) static_cast<ProjContext*>(self)->last_ = text;
    });
  }
  ~ProjContext() { proj_context_destroy(ctx_); }
  ProjContext(const ProjContext&) = delete;
  ProjContext& operator=(const ProjContext&) = delete;

  PJ_CONTEXT* get() const { return ctx_; }
  // What went wrong last, in PROJ's words.
  std::string Failure() const {
    // The context's error code takes precedence; with none set, the last logged error is used, and
    // failing that a fixed text.
    const int code = proj_context_errno(ctx_);
    if (code != 0) return proj_context_errno_string(ctx_, code);
    return last_.empty() ? std::string("PROJ gave no reason") : last_;
  }

 private:
  PJ_CONTEXT* ctx_;
  std::string last_;
};

struct PjDeleter {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// Where PROJ looks for its grids, as the user reads it.
std::string SearchPaths(const ProjContext& ctx) {
  std::string listed;
  // An empty entry, or one whose text is already in the list, is skipped, so "a:b:a" gives "a, b".
  auto add = [&listed](const std::string& dir) {
    if (dir.empty() || listed.find(dir) != std::string::npos) return;
    listed += (listed.empty() ? "" : ", ") + dir;
  };
  if (const char* user = proj_context_get_user_writable_directory(ctx.get(), false)) add(user);
  const std::string paths = proj_info().searchpath ? proj_info().searchpath : "";
  // The loop runs up to and including paths.size() so that the entry after the last colon is
  // added; an empty search path adds nothing.
  for (std::size_t from = 0; from <= paths.size();) {
    const std::size_t colon = std::min(paths.find(':', from), paths.size());
    add(paths.substr(from, colon - from));
    from = colon + 1;
  }
  return listed;
}

// One geoid: PROJ's transformation from heights above it to heights above
// the ellipsoid (longitude first), and its grid's nodes.
class Geoid {
 public:
  // FromGridFile or FromEpsg must run first: they set gridPath_, which ReadLattice opens with
  // GDAL.
  explicit Geoid(const HeightReference& r) {
    if (r.Surface == HeightSurface::GeoidGrid)
      FromGridFile(r.GridFile);
    else
      FromEpsg(r);
    ReadLattice();
  }

  const GeoidLattice& Lattice() const { return lattice_; }

  // N at count points (longitude, latitude), NaN where PROJ gives none.
  void Undulations(std::vector<double> lon, std::vector<double> lat, double* n) {
    // The coordinates are taken by value because proj_trans_generic overwrites them in place. Each
    // height starts at 0, so the height that comes back above the ellipsoid is N itself. Any
    // non-finite result becomes NaN.
    const std::size_t count = lon.size();
    std::fill(n, n + count, 0.0);
    proj_trans_generic(op_.get(), PJ_FWD, lon.data(), sizeof(double), count, lat.data(), sizeof(double), count, n,
                       sizeof(double), count, nullptr, 0, 0);
    for (std::size_t i = 0; i < count; ++i)
      if (!std::isfinite(n[i])) n[i] = std::numeric_limits<double>::quiet_NaN();
  }

 private:
  void FromEpsg(const HeightReference& r) {
    const bool egm96 = r.Surface == HeightSurface::Egm96;
    // WGS 84 combined with EGM96 or EGM2008 heights, transformed to WGS 84 3D (EPSG:4979).
    const char* const geoidCrs = egm96 ? "EPSG:4326+5773" : "EPSG:4326+3855";
    PjPtr from(proj_create(ctx_.get(), geoidCrs));
    PjPtr to(proj_create(ctx_.get(), "EPSG:4979"));
    if (!from || !to)
      throw Error("PROJ can not build heights above " + r.Name() + " (" + ctx_.Failure() +
                  "): is its database proj.db in one of " + SearchPaths(ctx_) + "?");
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx_.get(), nullptr);
    // The grid's transformation even where its grid is missing, so that the
    // user is told which grid to get instead of getting heights unchanged.
    proj_operation_factory_context_set_grid_availability_use(ctx_.get(), factory, PROJ_GRID_AVAILABILITY_IGNORED);
    // Partial intersection keeps operations whose area covers only part of the world, as each
    // geoid grid's declared area may.
    proj_operation_factory_context_set_spatial_criterion(ctx_.get(), factory,
                                                          PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    PJ_OBJ_LIST* ops = proj_create_operations(ctx_.get(), from.get(), to.get(), factory);
    proj_operation_factory_context_destroy(factory);
    // The first of PROJ's transformations through one grid that PROJ finds;
    // else the first, whose grid the user is told to get.
    PjPtr chosen, missing;
    // Ballpark operations and those using no grid or several grids are skipped. The first one
    // whose grid PROJ finds ends the loop; the first one whose grid is missing is kept only for
    // the message.
    for (int i = 0; ops && i < proj_list_get_count(ops) && !chosen; ++i) {
      PjPtr op(proj_list_get(ctx_.get(), ops, i));
      if (!op || proj_coordoperation_has_ballpark_transformation(ctx_.get(), op.get()) ||
          proj_coordoperation_get_grid_used_count(ctx_.get(), op.get()) != 1)
        continue;
      int available = 0;
      proj_coordoperation_get_grid_used(ctx_.get(), op.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, &available);
      if (available)
        chosen = std::move(op);
      else if (!missing)
        missing = std::move(op);
    }
    proj_list_destroy(ops);
    if (!chosen && !missing) throw Error("PROJ knows no geoid grid for heights above " + r.Name());
    if (!chosen) {
      const char *grid = nullptr, *url = nullptr;
      proj_coordoperation_get_grid_used(ctx_.get(), missing.get(), 0, &grid, nullptr, nullptr, &url, nullptr,
                                        nullptr, nullptr);
      const std::string name = grid ? grid : "";
      std::string get = "get it";
      if (url && *url) get += " from " + std::string(url);
      throw Error("Heights above " + r.Name() + " need PROJ's geoid grid " + name + ", which PROJ does not find: " +
                  get + " (or with projsync --file " + name + ") and put it in one of " + SearchPaths(ctx_) +
                  ", or give the grid's file instead of " + Lower(r.Name()));
    }
    const char* fullName = nullptr;
    proj_coordoperation_get_grid_used(ctx_.get(), chosen.get(), 0, nullptr, &fullName, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
    if (!fullName || !*fullName) throw Error("PROJ does not tell where its geoid grid for " + r.Name() + " lies");
    gridPath_ = fullName;
    // Normalised so that the operation takes longitude first, the order Undulations passes.
    op_.reset(proj_normalize_for_visualization(ctx_.get(), chosen.get()));
    if (!op_) throw Error("PROJ can not use its geoid grid " + gridPath_ + ": " + ctx_.Failure());
  }

  void FromGridFile(const std::string& path) {
    struct stat st{};
    // stat is called first so that a missing or unreadable file is reported with the system's
    // reason before PROJ is involved.
    if (::stat(path.c_str(), &st) != 0) throw Error(SystemErrorText("Can not read the geoid grid", path, errno));
    // The path is put between double quotes in the pipeline string, so a quote inside it would end
    // the argument early.
    if (path.find('"') != std::string::npos)
      throw Error("Can not read the geoid grid " + path + ": PROJ takes no path with a double quote in it");
    char* absolute = ::realpath(path.c_str(), nullptr);
    // When realpath fails, the path as given is used; userPath_ keeps it for messages.
    gridPath_ = absolute ? absolute : path;
    std::free(absolute);
    // Heights above the geoid plus the grid's undulation are heights above
    // the ellipsoid: PROJ's vertical grid shift with multiplier 1.
    const std::string pipeline =
        "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=vgridshift +grids=\"" +
        gridPath_ + "\" +multiplier=1 +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    op_.reset(proj_create(ctx_.get(), pipeline.c_str()));
    if (!op_) throw Error("Can not read the geoid grid " + path + ": PROJ says: " + ctx_.Failure());
    userPath_ = path;
  }

  void ReadLattice() {
    StartGdal();
    const std::string shown = userPath_.empty() ? gridPath_ : userPath_;
    // GdalMessages collects GDAL's failures while the grid is opened; the last one explains a
    // failure.
    GdalMessages messages;
    GDALDatasetUniquePtr grid(GDALDataset::Open(gridPath_.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    double gt[6] = {};
    if (!grid || grid->GetGeoTransform(gt) != CE_None)
      throw Error("Can not read the geoid grid " + shown + ": " +
                  (messages.failures.empty() ? std::string("GDAL reads no georeferenced grid from it")
                                             : messages.failures.back()));
    // Rotated grids are refused. Bilinear interpolation needs at least two nodes along each axis.
    if (gt[2] != 0 || gt[4] != 0 || gt[1] <= 0 || gt[5] == 0 || grid->GetRasterXSize() < 2 ||
        grid->GetRasterYSize() < 2)
      throw Error("Can not read the geoid grid " + shown + ": it is not a grid of latitudes and longitudes");
    // GDAL's pixels are areas: the nodes lie at their centres.
    lattice_.Lon0 = gt[0] + gt[1] / 2;
    // For example, gt[0] = -180.125 and gt[1] = 0.25 put the first node at longitude -180.
    lattice_.Lat0 = gt[3] + gt[5] / 2;
    lattice_.StepLon = gt[1];
    lattice_.StepLat = gt[5];
    lattice_.Cols = grid->GetRasterXSize();
    lattice_.Rows = grid->GetRasterYSize();
    // The grid counts as global when its columns cover 360 degrees to within half a step; for
    // example, 1440 columns of 0.25 degrees.
    lattice_.Global = std::fabs(static_cast<double>(lattice_.Cols) * gt[1] - 360) < gt[1] / 2;
  }

  ProjContext ctx_;
  PjPtr op_;
  std::string gridPath_;
  std::string userPath_;
  GeoidLattice lattice_;
};

// Where samples lie between a geoid's nodes along one axis: node index and
// weight of the next node, or a negative index off the grid.
struct AxisWeights {
  std::vector<std::int64_t> Node;
  std::vector<double> Weight;
};

// Each position becomes u = (p - origin) / step, split into node i = floor(u) and the fraction t
// towards node i + 1. When wraps is true, i is left as it falls, possibly negative or past the
// last column.
AxisWeights WeightsAlong(const std::vector<double>& positions, double origin, double step, std::int64_t count,
                         bool wraps) {
  AxisWeights w;
  for (double p : positions) {
    const double u = (p - origin) / step;
    std::int64_t i = static_cast<std::int64_t>(std::floor(u));
    double t = u - static_cast<double>(i);
    if (!wraps) {
      // Outside the first to last node the index becomes -1. A position exactly on the last node
      // moves to the last interval with t = 1, so that node i + 1 stays inside the grid. With
      // origin 10, step 0.5 and count 5, p = 12 gives u = 4, so i = 3 and t = 1.
      if (!(u >= 0 && u <= static_cast<double>(count - 1))) i = -1;
      else if (i == count - 1) {
        i = count - 2;
        t = 1;
      }
    }
    w.Node.push_back(i);
    w.Weight.push_back(t);
  }
  return w;
}

// The undulations of one geoid at every node of a grid on latitude and
// longitude, a block of rows at a time.
class GeoidOnGrid {
 public:
  GeoidOnGrid(const HeightReference& r, const GridGeometry& grid) : geoid_(r) {
    const GeoidLattice& l = geoid_.Lattice();
    std::vector<double> lons(static_cast<std::size_t>(grid.ColCount()));
    for (std::int64_t c = 0; c < grid.ColCount(); ++c) lons[static_cast<std::size_t>(c)] = grid.Cols.At(c);
    // The grid's columns are the same for every block, so their weights are computed once here.
    cols_ = WeightsAlong(lons, l.Lon0, l.StepLon, l.Cols, l.Global);
    firstNode_ = LLONG_MAX;
    std::int64_t lastNode = LLONG_MIN;
    // firstNode_ to lastNode covers every node column that any grid column reads, i and i + 1. On
    // a global geoid, negative indexes count too. When no column falls on the geoid, nodeCols_
    // stays 0 and Add gives NaN throughout.
    for (std::int64_t i : cols_.Node)
      if (i >= 0 || l.Global) {
        firstNode_ = std::min(firstNode_, i);
        lastNode = std::max(lastNode, i + 1);
      }
    if (firstNode_ <= lastNode) nodeCols_ = lastNode - firstNode_ + 1;
  }

  // Adds sign x N at every node of rows into n (row after row).
  void Add(const GridAxis& rowAxis, RowSpan rows, std::int64_t cols, double sign, double* n) {
    // The values are added into n rather than stored, so the caller zeroes n and both geoids can
    // add to the same buffer. Row q of the block is written at n + q x cols.
    const GeoidLattice& l = geoid_.Lattice();
    std::vector<double> lats(static_cast<std::size_t>(rows.Count));
    for (std::int64_t q = 0; q < rows.Count; ++q) lats[static_cast<std::size_t>(q)] = rowAxis.At(rows.First + q);
    const AxisWeights rw = WeightsAlong(lats, l.Lat0, l.StepLat, l.Rows, false);
    std::int64_t firstRow = LLONG_MAX, lastRow = LLONG_MIN;
    for (std::int64_t j : rw.Node)
      if (j >= 0) {
        firstRow = std::min(firstRow, j);
        lastRow = std::max(lastRow, j + 1);
      }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No row or no column of the block falls on the geoid, so the whole block has no undulation.
    if (firstRow > lastRow || nodeCols_ == 0) {
      std::fill(n, n + rows.Count * cols, nan);
      return;
    }
    // PROJ's N at the nodes the block needs, asked for all at once.
    const std::int64_t nodeRows = lastRow - firstRow + 1;
    // The nodes needed are the rectangle of nodeRows x nodeCols_ between the extreme rows and
    // columns used, sent to PROJ in a single call.
    const auto size = static_cast<std::size_t>(nodeRows * nodeCols_);
    std::vector<double> lon(size), lat(size);
    for (std::int64_t j = 0; j < nodeRows; ++j)
      for (std::int64_t i = 0; i < nodeCols_; ++i) {
        const auto at = static_cast<std::size_t>(j * nodeCols_ + i);
        lon[at] = l.Lon0 + static_cast<double>(firstNode_ + i) * l.StepLon;
        lat[at] = l.Lat0 + static_cast<double>(firstRow + j) * l.StepLat;
      }
    nodes_.resize(size);
    geoid_.Undulations(std::move(lon), std::move(lat), nodes_.data());

    std::vector<double> line(static_cast<std::size_t>(nodeCols_));
    for (std::int64_t q = 0; q < rows.Count; ++q) {
      double* out = n + q * cols;
      const std::int64_t j = rw.Node[static_cast<std::size_t>(q)];
      if (j < 0) {
        std::fill(out, out + cols, nan);
        continue;
      }
      const double s = rw.Weight[static_cast<std::size_t>(q)];
      const double* a = nodes_.data() + (j - firstRow) * nodeCols_;
      const double* b = a + nodeCols_;
      // The two node rows are blended first at the row's weight; with s = 0.25, each entry of line
      // is 0.75 a + 0.25 b. Each column then blends two neighbours along line. A NaN from PROJ
      // carries through to every sample that uses it.
      for (std::int64_t i = 0; i < nodeCols_; ++i) line[static_cast<std::size_t>(i)] = (1 - s) * a[i] + s * b[i];
      for (std::int64_t c = 0; c < cols; ++c) {
        const std::int64_t i = cols_.Node[static_cast<std::size_t>(c)];
        // Only a non-global geoid leaves columns off its grid; the negative indexes of a global
        // one lie inside the span counted in the constructor.
        if (i < 0 && !l.Global) {
          out[c] = nan;
          continue;
        }
        const double t = cols_.Weight[static_cast<std::size_t>(c)];
        const double* at = line.data() + (i - firstNode_);
        out[c] += sign * ((1 - t) * at[0] + t * at[1]);
      }
    }
  }

 private:
  Geoid geoid_;
  AxisWeights cols_;
  std::int64_t firstNode_ = 0;
  std::int64_t nodeCols_ = 0;
  std::vector<double> nodes_;
};

// A stage whose output keeps the input's geometry but always holds Float32 heights. A geoid is
// built only for a side that is not the ellipsoid.
class HeightShift final : public Stage {
 public:
  HeightShift(GridReader& input, const HeightReference& from, const HeightReference& to)
      : Stage(input), geometry_(input.Geometry()) {
    if (!geometry_.Geographic()) throw Error("Heights change their reference on latitude and longitude only");
    geometry_.Type = HeightType::Float32;
    if (from.Surface != HeightSurface::Ellipsoid) from_ = std::make_unique<GeoidOnGrid>(from, geometry_);
    if (to.Surface != HeightSurface::Ellipsoid) to_ = std::make_unique<GeoidOnGrid>(to, geometry_);
  }

  const GridGeometry& Geometry() const override { return geometry_; }
  // Each output row needs exactly the same input row.
  RowSpan RowsNeeded(RowSpan rows) const override { return rows; }

  void Read(RowSpan rows, HeightBlock& out) override {
    // The undulations are summed into shift_, +N for "from" and -N for "to". For example, going
    // from EGM96 to the ellipsoid, a height of 100 with N = 30 becomes 130.
    Input().Read(rows, in_);
    const std::int64_t cols = geometry_.ColCount();
    shift_.assign(static_cast<std::size_t>(rows.Count * cols), 0.0);
    if (from_) from_->Add(geometry_.Rows, rows, cols, +1, shift_.data());
    if (to_) to_->Add(geometry_.Rows, rows, cols, -1, shift_.data());
    out.Resize(HeightType::Float32, rows.Count, cols);
    float* heights = out.Float32();
    const std::size_t n = out.Size();
    const double* shift = shift_.data();
    // A 16-bit sample equal to the input's no-data code becomes NaN; every other sample, of either
    // type, gets its shift added, and a NaN shift makes the result NaN.
    if (in_.Type() == HeightType::Int16) {
      const std::int16_t* samples = in_.Int16();
      const std::int16_t code = in_.NoDataCode();
      const float nan = std::numeric_limits<float>::quiet_NaN();
      for (std::size_t i = 0; i < n; ++i)
        heights[i] = samples[i] == code ? nan : static_cast<float>(samples[i] + shift[i]);
    } else {
      const float* in = in_.Float32();
      for (std::size_t i = 0; i < n; ++i) heights[i] = static_cast<float>(in[i] + shift[i]);
    }
  }

 private:
  GridGeometry geometry_;
  std::unique_ptr<GeoidOnGrid> from_;
  std::unique_ptr<GeoidOnGrid> to_;
  HeightBlock in_;
  std::vector<double> shift_;
};

}  // namespace

std::string HeightReference::Name() const {
  // The three built-in surfaces have fixed names; a geoid grid is named by its file.
  switch (Surface) {
    case HeightSurface::Egm96:
      return "EGM96";
    case HeightSurface::Egm2008:
      return "EGM2008";
    case HeightSurface::Ellipsoid:
      return "the WGS 84 ellipsoid";
    case HeightSurface::GeoidGrid:
      break;
  }
  return GridFile;
}

HeightReference HeightReferenceNamed(const std::string& word) {
  // The match ignores case. Any other word is taken to be a grid file's path, kept as written
  // rather than lowercased.
  const std::string name = Lower(word);
  if (name == "egm96") return {HeightSurface::Egm96, {}};
  if (name == "egm2008") return {HeightSurface::Egm2008, {}};
  if (name == "ellipsoid") return {HeightSurface::Ellipsoid, {}};
  return {HeightSurface::GeoidGrid, word};
}

// Every tile set is taken to hold heights above EGM96.
HeightReference HeightReferenceOf(const TileSet&) { return {HeightSurface::Egm96, {}}; }

HeightChange::HeightChange(HeightReference from, HeightReference to) : from_(std::move(from)), to_(std::move(to)) {
  // Found now, so that a missing grid is told before a file is begun.
  if (from_.Surface != HeightSurface::Ellipsoid) Geoid check(from_);
  // Each Geoid is discarded at once; the stage builds its own when it is made.
  if (to_.Surface != HeightSurface::Ellipsoid) Geoid check(to_);
}

StageMaker HeightChange::Stage() const {
  // The references are copied into the maker, and each call builds a new HeightShift with its own
  // geoids and PROJ contexts.
  return [from = from_, to = to_](GridReader& input) -> std::unique_ptr<orolith::Stage> {
    return std::make_unique<HeightShift>(input, from, to);
  };
}

}  // namespace orolith
