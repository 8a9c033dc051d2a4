#include "sources/TileSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "sources/RasterTiles.h"
#include "sources/SrtmTile.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "platform/SystemCalls.h"

namespace orolith {

namespace {

// Positions and steps agree when they differ by no more than this part of a
// step (the selection arithmetic's tolerance).
constexpr Extended kLatticeTolerance = 0.01L;
// Steps this close (relative) are one lattice's, read alike; further apart,
// the coarser tile is resampled.
constexpr Extended kSameStep = 1e-6L;

enum class CandidateKind { Header, Srtm, Raster, Copernicus };

struct Candidate {
  std::string Name;
  std::string Source;      // the file messages name: the header, or the tile's file
  std::string SamplePath;
  CandidateKind Kind = CandidateKind::Header;
};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Degrees(double v) { return FormatGeneral(v, '.'); }

// A file of a set, by its name; nothing for a file that is no tile.
std::optional<Candidate> FileCandidate(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  const std::string stem = name.substr(0, name.rfind('.'));
  if (IsSrtmFileName(name)) return Candidate{stem, path, path, CandidateKind::Srtm};
  if (ParseCopernicusName(name)) return Candidate{stem, path, path, CandidateKind::Copernicus};
  if (IsRasterTileName(name)) return Candidate{stem, path, path, CandidateKind::Raster};
  return std::nullopt;
}

std::vector<Candidate> ListCandidates(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<Candidate> found;
  std::set<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return {};
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      const std::string sub = dir + "/" + name;
      const std::string header = TileHeaderPath(sub);
      if (fs::exists(header, typeError))
        found.push_back({name, header, TileSamplePath(sub), CandidateKind::Header});
    } else if (entry.is_regular_file(typeError)) {
      files.insert(name);
    }
  }
  for (const std::string& name : files) {
    if (std::optional<Candidate> c = FileCandidate(dir, name)) {
      found.push_back(std::move(*c));
      continue;
    }
    const bool lower = EndsWith(name, ".hdr"), upper = EndsWith(name, ".HDR");
    if (!lower && !upper) continue;
    const std::string base = name.substr(0, name.size() - 4);
    if (upper && files.count(base + ".hdr")) continue;  // the lower-case one is the tile's, as for a single tile
    const std::string dem = files.count(base + ".dem") || !files.count(base + ".DEM") ? base + ".dem" : base + ".DEM";
    found.push_back({base, dir + "/" + name, dir + "/" + dem, CandidateKind::Header});
  }
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return a.Name != b.Name ? a.Name < b.Name : a.Source < b.Source;
  });
  return found;
}

std::int64_t SampleFileSize(const std::string& path) {
  const sys::Result<struct stat> st = sys::Stat(path);
  if (!st.Ok()) throw Error(SystemErrorText("Can not open", path, st.error));
  if (!S_ISREG(st.value.st_mode)) throw Error(path + ": not a file");
  return st.value.st_size;
}

// The tile a candidate is, its place in the box left for later. A raster
// without a coordinate system is counted in withoutCrs.
SetTile ReadCandidate(const Candidate& c, bool openRasters, int& withoutCrs) {
  SetTile t;
  t.Name = c.Name;
  t.SamplePath = c.SamplePath;
  switch (c.Kind) {
    case CandidateKind::Srtm: {
      const std::string file = c.Source.substr(c.Source.rfind('/') + 1);
      const std::optional<SrtmCorner> corner = ParseSrtmName(file);
      if (!corner)
        throw Error(c.Source +
                    ": not an SRTM name (N or S and two digits, E or W and three digits, as in N49E006.hgt)");
      const std::int64_t size = SampleFileSize(c.SamplePath);
      const std::optional<DemTileHeader> header = SrtmHeader(*corner, size);
      if (!header)
        throw Error(c.Source + ": it holds " + std::to_string(size) +
                    " bytes, neither 1201 x 1201 nor 3601 x 3601 samples");
      t.Header = *header;
      break;
    }
    case CandidateKind::Header:
      ReadTileHeader(c.Source, t.Header);
      RequireSampleBytes(c.SamplePath, SampleFileSize(c.SamplePath), t.Header.NumRow, t.Header.NumCol);
      break;
    case CandidateKind::Copernicus:
      if (!openRasters) {
        t.Header = CopernicusHeader(*ParseCopernicusName(c.Source.substr(c.Source.rfind('/') + 1)));
        t.Format = TileFormat::Raster;
        t.Type = HeightType::Float32;
        t.LayoutFromName = true;
        return t;
      }
      [[fallthrough]];
    case CandidateKind::Raster: {
      const std::unique_ptr<RasterFile> file = OpenRasterFile(c.SamplePath);
      const RasterLayout& layout = file->Layout();
      if (c.Kind == CandidateKind::Copernicus)
        RequireLayout(c.SamplePath, CopernicusHeader(*ParseCopernicusName(c.Source.substr(c.Source.rfind('/') + 1))),
                      layout.Header);
      t.Header = layout.Header;
      t.Format = TileFormat::Raster;
      t.Type = layout.Type;
      t.NoData = layout.NoData;
      withoutCrs += layout.WithoutCrs;
      return t;
    }
  }
  t.NoData = t.Header.BrackCode;
  return t;
}

// Where a tile lies on the finest tiles' lattice along one axis: offset
// (the difference of the positions, in the direction the indices run)
// divided by the step, which must be within the tolerance of a whole number.
std::int64_t LatticeIndex(Extended offset, double step, const std::string& tile, const std::string& first,
                          const char* what) {
  const Extended q = offset / step;
  // Far beyond any box that could be accepted.
  if (!std::isfinite(static_cast<double>(q)) || std::fabs(q) > 4e18L)
    throw Error(tile + ": lies too far from " + first + " for one box");
  const Extended whole = std::nearbyintl(q);
  if (std::fabs(q - whole) > kLatticeTolerance)
    throw Error(tile + ": off the sample lattice of " + first + " (its north-west sample lies " +
                FormatGeneral(static_cast<double>(q), '.') + " " + what + " from that tile's)");
  return static_cast<std::int64_t>(whole);
}

// The first whole number at or above x, x within a millionth of a whole
// number counting as that number.
std::int64_t CeilNear(Extended x) {
  const Extended whole = std::nearbyintl(x);
  return static_cast<std::int64_t>(std::fabs(x - whole) <= 1e-6L ? whole : std::ceil(x));
}

// The box samples (first, count) along one axis that lie in the cells of a
// tile of n samples on a coarser lattice: its first sample at offset box
// steps from the lattice's origin, ratio box steps apart. A box sample on
// the edge between two cells belongs to the one south (east) of it, as
// the nearest sample rounds it.
std::pair<std::int64_t, std::int64_t> CoveredSamples(Extended offset, Extended ratio, std::int64_t n,
                                                     const std::string& tile, const std::string& first) {
  const Extended from = offset - ratio / 2, to = offset + (static_cast<Extended>(n) - 0.5L) * ratio;
  if (!std::isfinite(static_cast<double>(from)) || !std::isfinite(static_cast<double>(to)) ||
      std::fabs(from) > 4e18L || std::fabs(to) > 4e18L)
    throw Error(tile + ": lies too far from " + first + " for one box");
  const std::int64_t a = CeilNear(from), b = CeilNear(to);
  return {a, std::max<std::int64_t>(b - a, 0)};
}

bool SameStep(double a, double b) {
  return std::fabs(static_cast<Extended>(a) - b) <= kSameStep * std::max(std::fabs(a), std::fabs(b));
}

// A step in arc seconds, as the summary says it: 1.5", 30".
std::string ArcSeconds(double step) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", step * 3600);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + "\"";
}

}  // namespace

// Builds a set from its candidates: the tiles read, the lattice chosen,
// every tile placed in the box.
class SetBuilder {
 public:
  static std::shared_ptr<const TileSet> Build(const std::string& dir, const std::vector<Candidate>& found,
                                              bool openRasters);

 private:
  static void PlaceTiles(TileSet& set, const std::vector<Candidate>& found);
};

void SetBuilder::PlaceTiles(TileSet& set, const std::vector<Candidate>& found) {
  std::vector<SetTile>& tiles = set.tiles_;
  // The finest tiles: the smallest latitude step, then the smallest
  // longitude step among those; the first of them in name order.
  std::size_t f = 0;
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    const DemTileHeader &h = tiles[i].Header, &best = tiles[f].Header;
    if (SameStep(h.StepLat, best.StepLat) ? !SameStep(h.StepLon, best.StepLon) && h.StepLon < best.StepLon
                                          : h.StepLat < best.StepLat)
      f = i;
  }
  const DemTileHeader& first = tiles[f].Header;
  const std::string& firstName = found[f].Source;
  const double stepLat = first.StepLat, stepLon = first.StepLon;
  auto onLattice = [&](const SetTile& t) {
    return SameStep(t.Header.StepLat, stepLat) && SameStep(t.Header.StepLon, stepLon);
  };

  // The steps first: the box's extent in samples, before any rounding,
  // bounds how far a small difference of steps carries a tile's samples.
  Extended west = 0, east = 0, north = 0, south = 0;
  for (const SetTile& t : tiles) {
    if (!onLattice(t)) continue;
    const Extended col = (static_cast<Extended>(t.Header.UpperLeftLon) - first.UpperLeftLon) / stepLon;
    const Extended row = (static_cast<Extended>(first.UpperLeftLat) - t.Header.UpperLeftLat) / stepLat;
    west = std::min(west, col);
    east = std::max(east, col + t.Header.NumCol);
    north = std::min(north, row);
    south = std::max(south, row + t.Header.NumRow);
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const DemTileHeader& h = tiles[i].Header;
    if (!onLattice(tiles[i])) {
      if (h.StepLat >= stepLat && h.StepLon >= stepLon) continue;  // resampled
      throw Error(found[i].Source + ": its steps (" + Degrees(h.StepLat) + " latitude, " + Degrees(h.StepLon) +
                  " longitude) lie on no lattice of the set: finer than those of " + firstName + " (" +
                  Degrees(stepLat) + ", " + Degrees(stepLon) + ") one way and coarser the other");
    }
    const bool latSame =
        std::fabs(static_cast<Extended>(h.StepLat) - stepLat) * (south - north) <= kLatticeTolerance * stepLat;
    const bool lonSame =
        std::fabs(static_cast<Extended>(h.StepLon) - stepLon) * (east - west) <= kLatticeTolerance * stepLon;
    if (!latSame || !lonSame)
      throw Error(found[i].Source + ": its steps (" + Degrees(h.StepLat) + " latitude, " + Degrees(h.StepLon) +
                  " longitude) differ from those of " + firstName + " (" + Degrees(stepLat) + ", " +
                  Degrees(stepLon) + ")");
  }

  std::int64_t rowMin = INT64_MAX, rowMax = INT64_MIN, colMin = INT64_MAX, colMax = INT64_MIN;
  std::map<std::pair<double, double>, int> resampled;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    SetTile& t = tiles[i];
    const Extended rowOffset = (static_cast<Extended>(first.UpperLeftLat) - t.Header.UpperLeftLat) / stepLat;
    const Extended colOffset = (static_cast<Extended>(t.Header.UpperLeftLon) - first.UpperLeftLon) / stepLon;
    if (onLattice(t)) {
      t.Row = LatticeIndex(static_cast<Extended>(first.UpperLeftLat) - t.Header.UpperLeftLat, stepLat,
                           found[i].Source, firstName, "rows");
      t.Col = LatticeIndex(static_cast<Extended>(t.Header.UpperLeftLon) - first.UpperLeftLon, stepLon,
                           found[i].Source, firstName, "columns");
      t.BoxRows = t.Header.NumRow;
      t.BoxCols = t.Header.NumCol;
      t.FirstRow = static_cast<double>(t.Row);
      t.FirstCol = static_cast<double>(t.Col);
    } else {
      t.Resampled = true;
      std::tie(t.Row, t.BoxRows) = CoveredSamples(rowOffset, static_cast<Extended>(t.Header.StepLat) / stepLat,
                                                  t.Header.NumRow, found[i].Source, firstName);
      std::tie(t.Col, t.BoxCols) = CoveredSamples(colOffset, static_cast<Extended>(t.Header.StepLon) / stepLon,
                                                  t.Header.NumCol, found[i].Source, firstName);
      t.FirstRow = static_cast<double>(rowOffset);
      t.FirstCol = static_cast<double>(colOffset);
      ++resampled[{t.Header.StepLat, t.Header.StepLon}];
    }
    rowMin = std::min(rowMin, t.Row);
    rowMax = std::max(rowMax, t.Row + t.BoxRows);
    colMin = std::min(colMin, t.Col);
    colMax = std::max(colMax, t.Col + t.BoxCols);
  }
  const std::int64_t rows = rowMax - rowMin, cols = colMax - colMin;
  if (rows > kMaxSetSide || cols > kMaxSetSide)
    throw Error(set.directory_ + ": its tiles span " + std::to_string(rows) + " rows and " + std::to_string(cols) +
                " columns, more than " + std::to_string(kMaxSetSide) + " a side");

  DemTileHeader& box = set.box_;
  box = first;
  box.BrackCode = tiles.front().Header.BrackCode;
  box.NumRow = static_cast<std::int32_t>(rows);
  box.NumCol = static_cast<std::int32_t>(cols);
  // The edges' positions from a tile on them, where one lies there; else
  // counted from the lattice's origin.
  box.UpperLeftLat = static_cast<double>(first.UpperLeftLat - static_cast<Extended>(rowMin) * stepLat);
  box.UpperLeftLon = static_cast<double>(first.UpperLeftLon + static_cast<Extended>(colMin) * stepLon);
  bool northFound = false, westFound = false;
  for (SetTile& t : tiles) {
    t.Row -= rowMin;
    t.Col -= colMin;
    t.FirstRow -= static_cast<double>(rowMin);
    t.FirstCol -= static_cast<double>(colMin);
    if (t.Resampled) continue;
    if (t.Row == 0 && !northFound) {
      box.UpperLeftLat = t.Header.UpperLeftLat;
      northFound = true;
    }
    if (t.Col == 0 && !westFound) {
      box.UpperLeftLon = t.Header.UpperLeftLon;
      westFound = true;
    }
  }

  const Extended step = std::fabs(static_cast<Extended>(stepLon));
  auto spansTurn = [&](std::int64_t n) { return std::fabs(n * step - 360) <= kLatticeTolerance * step; };
  if (spansTurn(cols))
    set.turnCols_ = cols;
  else if (cols > 1 && spansTurn(cols - 1))
    set.turnCols_ = cols - 1;

  for (const auto& [steps, count] : resampled)
    set.notes_.push_back(std::to_string(count) + (count == 1 ? " tile" : " tiles") + " resampled from " +
                         ArcSeconds(steps.first) + " x " + ArcSeconds(steps.second));
}

std::shared_ptr<const TileSet> SetBuilder::Build(const std::string& dir, const std::vector<Candidate>& found,
                                                 bool openRasters) {
  auto set = std::shared_ptr<TileSet>(new TileSet());
  set->directory_ = dir;
  set->limits_ = kSetSelectionLimits;
  int withoutCrs = 0;
  for (const Candidate& c : found) set->tiles_.push_back(ReadCandidate(c, openRasters, withoutCrs));
  PlaceTiles(*set, found);

  for (const SetTile& t : set->tiles_) {
    if (t.Type == HeightType::Float32) set->heights_ = HeightType::Float32;
    if (t.Format != TileFormat::Samples16 || t.Resampled) set->plain_ = false;
  }
  const std::optional<double>& firstNoData = set->tiles_.front().NoData;
  set->floatNoData_ = firstNoData && std::isfinite(*firstNoData) ? *firstNoData : kFloatNoData;
  if (withoutCrs > 0)
    set->notes_.push_back(found.size() == 1 ? std::string("No coordinate system: taken as WGS 84")
                                            : std::to_string(withoutCrs) + " without coordinate system: WGS 84");
  return set;
}

void RequireSampleBytes(const std::string& path, std::int64_t size, std::int64_t rows, std::int64_t cols) {
  const std::int64_t needed = rows * cols * 2;
  if (size < needed)
    throw Error("The sample file " + path + " is too short: it holds " + std::to_string(size) + " bytes, but " +
                std::to_string(rows) + " rows of " + std::to_string(cols) + " samples need " +
                std::to_string(needed) + " bytes");
}

std::shared_ptr<const TileSet> TileSet::SingleTile(const DemTileHeader& header, const std::string& samplePath) {
  auto set = std::shared_ptr<TileSet>(new TileSet());
  set->box_ = header;
  SetTile tile;
  tile.Name = TileName(samplePath);
  tile.SamplePath = samplePath;
  tile.Header = header;
  tile.NoData = header.BrackCode;
  tile.BoxRows = header.NumRow;
  tile.BoxCols = header.NumCol;
  set->tiles_.push_back(std::move(tile));
  set->single_ = true;
  set->directory_ = samplePath.substr(0, samplePath.rfind('/'));
  return set;
}

std::shared_ptr<const TileSet> TileSet::WithReading(const SetReading& reading) const {
  auto set = std::shared_ptr<TileSet>(new TileSet(*this));
  set->reading_ = reading;
  return set;
}

std::int64_t TileSet::BoxColumn(std::int64_t c) const {
  if (c >= 0 && c < box_.NumCol) return c;
  if (turnCols_ <= 0) return -1;
  const std::int64_t m = c % turnCols_;
  return m < 0 ? m + turnCols_ : m;
}

std::shared_ptr<const TileSet> DiscoverTileSet(const std::string& dir) {
  std::error_code ec;
  if (std::filesystem::exists(TileHeaderPath(dir), ec)) return nullptr;
  const std::vector<Candidate> found = ListCandidates(dir);
  if (found.empty()) return nullptr;
  return SetBuilder::Build(dir, found, false);
}

std::shared_ptr<const TileSet> FileTileSet(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::optional<Candidate> c = FileCandidate(dir, name);
  // A file the user chose is tried whatever its name.
  if (!c) c = Candidate{name.substr(0, name.rfind('.')), path, path, CandidateKind::Raster};
  c->Source = c->SamplePath = path;
  return SetBuilder::Build(path, {*c}, true);
}

}  // namespace orolith
