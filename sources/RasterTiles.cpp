/*
 * Keeps the process-wide raster opener and the name-based rules that decide which files are raster
 * tiles. OpenRasterFile goes through whatever opener InstallRasterOpener last stored, and raises
 * an Error when none is stored. A Copernicus file name is parsed into its corner and spacing,
 * CopernicusHeader derives the layout that name implies, and RequireLayout compares such an
 * expected layout with the one a file actually holds.
 */
#include "sources/RasterTiles.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "sources/SrtmTile.h"

namespace orolith {

namespace {

// Only the pointer is read and written atomically; the opener it points at is not owned here.
std::atomic<RasterOpener*> installed{nullptr};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool EndsWith(std::string_view text, std::string_view end) {
  // Strictly longer, so a name that is only the extension, such as ".tif", is not a match.
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Degrees(double v) { return FormatGeneral(v, '.'); }

std::string LayoutText(const DemTileHeader& h) {
  return std::to_string(h.NumRow) + " rows of " + std::to_string(h.NumCol) + " samples from " +
         Degrees(h.UpperLeftLat) + ", " + Degrees(h.UpperLeftLon) + ", " + Degrees(h.StepLat) + " x " +
         Degrees(h.StepLon) + " degrees apart";
}

}  // namespace

void InstallRasterOpener(RasterOpener* opener) { installed.store(opener); }

bool RasterFilesReadable() { return installed.load() != nullptr; }

std::unique_ptr<RasterFile> OpenRasterFile(const std::string& path) {
  RasterOpener* opener = installed.load();
  if (!opener)
    throw Error(path + ": a raster file, which this program does not read (the window and orolith-convert do, "
                       "through GDAL)");
  return opener->Open(path);
}

const std::vector<std::string>& RasterTileExtensions() {
  static const std::vector<std::string> extensions{".tif", ".tiff", ".zip", ".nc", ".asc",
                                                   ".img", ".dt0",  ".dt1", ".dt2"};
  return extensions;
}

bool IsRasterTileName(std::string_view fileName) {
  const std::string name = Lower(fileName);
  for (const std::string& ext : RasterTileExtensions())
    if (EndsWith(name, ext)) return true;
  return false;
}

std::string FileTileKindsText() {
  std::string rasters;
  // Joined with ", ", giving ".tif, .tiff, .zip, ..." in the order of RasterTileExtensions.
  for (const std::string& ext : RasterTileExtensions()) rasters += (rasters.empty() ? "" : ", ") + ext;
  return "SRTM .hgt files and rasters (" + rasters + ")";
}

std::string TileKindsText() {
  return "tile directories NAME/NAME.hdr + NAME.dem, NAME.hdr + NAME.dem pairs, " + FileTileKindsText();
}

bool SourceNeedsRasters(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A missing or unreadable path is taken as needing no rasters instead of raising an error.
  if (ec) return false;
  if (fs::is_regular_file(status)) {
    const std::string name = fs::path(path).filename().string();
    const std::string lower = Lower(name);
    // Any other regular file counts as a raster, even one whose extension is not in
    // RasterTileExtensions.
    return !IsSrtmFileName(name) && !EndsWith(lower, ".hdr") && !EndsWith(lower, ".dem");
  }
  if (!fs::is_directory(status)) return false;
  if (fs::exists(TileHeaderPath(path), ec)) return false;  // a tile
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  // An error part-way through the listing answers false, even if a later entry is a raster tile.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    if (IsRasterTileName(it->path().filename().string())) return true;
  }
  return false;
}

std::optional<CopernicusName> ParseCopernicusName(std::string_view name) {
  // Copernicus_DSM_COG_10_N49_00_E006_00_DEM.tif
  constexpr std::string_view kStart = "Copernicus_DSM_COG_", kEnd = "_00_DEM.tif";
  // The middle is always 14 characters, as in "10_N49_00_E006".
  if (name.size() != kStart.size() + 14 + kEnd.size()) return std::nullopt;
  if (name.substr(0, kStart.size()) != kStart || name.substr(name.size() - kEnd.size()) != kEnd)
    return std::nullopt;
  const std::string_view mid = name.substr(kStart.size(), 14);  // 10_N49_00_E006
  const std::string_view code = mid.substr(0, 2);
  // Offsets in "10_N49_00_E006": code at 0, '_' at 2, hemisphere at 3, degrees at 4-5, "_00_" at
  // 6-9, then longitude at 10-13.
  if ((code != "10" && code != "30") || mid[2] != '_' || mid.substr(6, 4) != "_00_") return std::nullopt;
  const std::optional<SrtmCorner> corner = ParseCorner(mid[3], mid.substr(4, 2), mid[10], mid.substr(11, 3));
  if (!corner) return std::nullopt;
  return CopernicusName{corner->Lat, corner->Lon, code == "10" ? 1 : 3};
}

DemTileHeader CopernicusHeader(const CopernicusName& name) {
  // 3600 rows for 1 arc second, 1200 for 3.
  const std::int32_t rows = 3600 / name.ArcSeconds;
  // The latitude nearer the equator decides: N50 spans 50 .. 51, S51 -51 .. -50.
  const int equatorSide = name.Lat >= 0 ? name.Lat : -name.Lat - 1;
  // Halving rows * 2 gives the column factor: for N55 at 1 arc second, widening 3 gives 2400
  // columns (1.5 times as far apart); for N85, widening 20 gives 360 columns.
  const int widening = equatorSide < 50 ? 2 : equatorSide < 60 ? 3 : equatorSide < 70 ? 4 : equatorSide < 80 ? 6
                       : equatorSide < 85                       ? 10
                                                                : 20;
  DemTileHeader h;
  h.NumRow = rows;
  h.NumCol = rows * 2 / widening;
  h.BrackCode = 0;
  // The north edge, since the first sample's centre is the north-west corner; a step of 1 / 3600
  // then puts the last row one step north of Lat.
  h.UpperLeftLat = name.Lat + 1;
  h.UpperLeftLon = name.Lon;
  h.StepLat = 1.0 / h.NumRow;
  h.StepLon = 1.0 / h.NumCol;
  return h;
}

void RequireLayout(const std::string& path, const DemTileHeader& expected, const DemTileHeader& found) {
  // Positions may differ by rounding, never by a visible part of a step.
  auto near = [](double a, double b, double step) { return std::fabs(a - b) <= 1e-6 * std::fabs(step); };
  const bool same = expected.NumRow == found.NumRow && expected.NumCol == found.NumCol &&
                    near(expected.UpperLeftLat, found.UpperLeftLat, expected.StepLat) &&
                    near(expected.UpperLeftLon, found.UpperLeftLon, expected.StepLon) &&
                    near(expected.StepLat, found.StepLat, expected.StepLat / (expected.NumRow + 1.0)) &&
                    near(expected.StepLon, found.StepLon, expected.StepLon / (expected.NumCol + 1.0));
  if (!same)
    throw Error(path + ": it holds " + LayoutText(found) + ", not " + LayoutText(expected) + " as expected");
}

}  // namespace orolith
