#include "sources/TileSet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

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

struct Candidate {
  std::string Name;
  std::string Source;      // the file messages name: the header, or the .hgt file
  std::string SamplePath;
  bool Srtm = false;
};

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Degrees(double v) { return FormatGeneral(v, '.'); }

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
      if (fs::exists(header, typeError)) found.push_back({name, header, TileSamplePath(sub), false});
    } else if (entry.is_regular_file(typeError)) {
      files.insert(name);
    }
  }
  for (const std::string& name : files) {
    if (IsSrtmFileName(name)) {
      found.push_back({name.substr(0, name.size() - 4), dir + "/" + name, dir + "/" + name, true});
      continue;
    }
    const bool lower = EndsWith(name, ".hdr"), upper = EndsWith(name, ".HDR");
    if (!lower && !upper) continue;
    const std::string base = name.substr(0, name.size() - 4);
    if (upper && files.count(base + ".hdr")) continue;  // the lower-case one is the tile's, as for a single tile
    const std::string dem = files.count(base + ".dem") || !files.count(base + ".DEM") ? base + ".dem" : base + ".DEM";
    found.push_back({base, dir + "/" + name, dir + "/" + dem, false});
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

DemTileHeader ReadCandidateHeader(const Candidate& c) {
  if (c.Srtm) {
    const std::string file = c.Source.substr(c.Source.rfind('/') + 1);
    const std::optional<SrtmCorner> corner = ParseSrtmName(file);
    if (!corner)
      throw Error(c.Source + ": not an SRTM name (N or S and two digits, E or W and three digits, as in N49E006.hgt)");
    const std::int64_t size = SampleFileSize(c.SamplePath);
    const std::optional<DemTileHeader> header = SrtmHeader(*corner, size);
    if (!header)
      throw Error(c.Source + ": it holds " + std::to_string(size) +
                  " bytes, neither 1201 x 1201 nor 3601 x 3601 samples");
    return *header;
  }
  DemTileHeader header;
  ReadTileHeader(c.Source, header);
  RequireSampleBytes(c.SamplePath, SampleFileSize(c.SamplePath), header.NumRow, header.NumCol);
  return header;
}

// Where a tile lies on the first tile's lattice along one axis: offset
// (the difference of the positions, in the direction the indices run)
// divided by the step, which must be within the tolerance of a whole number.
std::int64_t LatticeIndex(Extended offset, double step, const Candidate& tile, const Candidate& first,
                          const char* what) {
  const Extended q = offset / step;
  // Far beyond any box that could be accepted.
  if (!std::isfinite(static_cast<double>(q)) || std::fabs(q) > 4e18L)
    throw Error(tile.Source + ": lies too far from " + first.Source + " for one box");
  const Extended whole = std::nearbyintl(q);
  if (std::fabs(q - whole) > kLatticeTolerance)
    throw Error(tile.Source + ": off the sample lattice of " + first.Source + " (its north-west sample lies " +
                FormatGeneral(static_cast<double>(q), '.') + " " + what + " from that tile's)");
  return static_cast<std::int64_t>(whole);
}

}  // namespace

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
  set->tiles_.push_back({TileName(samplePath), samplePath, header, 0, 0});
  set->single_ = true;
  set->directory_ = samplePath.substr(0, samplePath.rfind('/'));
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

  auto set = std::shared_ptr<TileSet>(new TileSet());
  set->directory_ = dir;
  set->limits_ = kSetSelectionLimits;
  for (const Candidate& c : found) set->tiles_.push_back({c.Name, c.SamplePath, ReadCandidateHeader(c), 0, 0});

  const DemTileHeader& first = set->tiles_.front().Header;
  const double stepLat = first.StepLat, stepLon = first.StepLon;

  // The steps first: the box's extent in samples, before any rounding,
  // bounds how far a small difference of steps carries a tile's samples.
  Extended west = 0, east = 0, north = 0, south = 0;
  for (const SetTile& t : set->tiles_) {
    const Extended col = (static_cast<Extended>(t.Header.UpperLeftLon) - first.UpperLeftLon) / stepLon;
    const Extended row = (static_cast<Extended>(first.UpperLeftLat) - t.Header.UpperLeftLat) / stepLat;
    west = std::min(west, col);
    east = std::max(east, col + t.Header.NumCol);
    north = std::min(north, row);
    south = std::max(south, row + t.Header.NumRow);
  }
  for (std::size_t i = 1; i < found.size(); ++i) {
    const DemTileHeader& h = set->tiles_[i].Header;
    const bool latSame = std::fabs(static_cast<Extended>(h.StepLat) - stepLat) * (south - north) <=
                         kLatticeTolerance * std::fabs(stepLat);
    const bool lonSame = std::fabs(static_cast<Extended>(h.StepLon) - stepLon) * (east - west) <=
                         kLatticeTolerance * std::fabs(stepLon);
    if (!latSame || !lonSame)
      throw Error(found[i].Source + ": its steps (" + Degrees(h.StepLat) + " latitude, " + Degrees(h.StepLon) +
                  " longitude) differ from those of " + found[0].Source + " (" + Degrees(stepLat) + ", " +
                  Degrees(stepLon) + ")");
  }

  std::int64_t rowMin = INT64_MAX, rowMax = INT64_MIN, colMin = INT64_MAX, colMax = INT64_MIN;
  for (std::size_t i = 0; i < found.size(); ++i) {
    SetTile& t = set->tiles_[i];
    t.Row = LatticeIndex(static_cast<Extended>(first.UpperLeftLat) - t.Header.UpperLeftLat, stepLat, found[i],
                         found[0], "rows");
    t.Col = LatticeIndex(static_cast<Extended>(t.Header.UpperLeftLon) - first.UpperLeftLon, stepLon, found[i],
                         found[0], "columns");
    rowMin = std::min(rowMin, t.Row);
    rowMax = std::max(rowMax, t.Row + t.Header.NumRow);
    colMin = std::min(colMin, t.Col);
    colMax = std::max(colMax, t.Col + t.Header.NumCol);
  }
  const std::int64_t rows = rowMax - rowMin, cols = colMax - colMin;
  if (rows > kMaxSetSide || cols > kMaxSetSide)
    throw Error(dir + ": its tiles span " + std::to_string(rows) + " rows and " + std::to_string(cols) +
                " columns, more than " + std::to_string(kMaxSetSide) + " a side");

  DemTileHeader& box = set->box_;
  box = first;
  box.NumRow = static_cast<std::int32_t>(rows);
  box.NumCol = static_cast<std::int32_t>(cols);
  bool northFound = false, westFound = false;
  for (SetTile& t : set->tiles_) {
    t.Row -= rowMin;
    t.Col -= colMin;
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
    set->turnCols_ = cols;
  else if (cols > 1 && spansTurn(cols - 1))
    set->turnCols_ = cols - 1;
  return set;
}

}  // namespace orolith
