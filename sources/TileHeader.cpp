/*
 * Reads tile headers and locates samples and tile files. RowLatitude and ColumnLongitude form
 * positions in checked extended arithmetic. The path helpers pick lower- or upper-case file names
 * inside a tile directory. ScanTileHeader walks a TextReader through the header's letters in a
 * fixed order, validating each count and step before storing it.
 */
#include "sources/TileHeader.h"

#include <filesystem>
#include <limits>

#include "platform/Checked.h"
#include "platform/Errors.h"

namespace orolith {

double RowLatitude(const DemTileHeader& h, std::int64_t r) {
  using namespace checked;
  // Row 1201 of a tile with UpperLeftLat 50 and StepLat 1/1200 gives 50 - 1200 x (1/1200) = 49.
  return ToDouble(FSub(h.UpperLeftLat, FMul(static_cast<Extended>(r - 1), h.StepLat)));
}

double ColumnLongitude(const DemTileHeader& h, std::int64_t k) {
  using namespace checked;
  return ToDouble(FAdd(FMul(static_cast<Extended>(k - 1), h.StepLon), h.UpperLeftLon));
}

namespace {

std::string WithFallback(const std::string& dir, const char* lower, const char* upper) {
  const std::string base = dir + "/" + TileName(dir);
  const std::string lowerPath = base + lower;
  std::error_code ec;
  // The lower-case name wins when both files exist.
  if (std::filesystem::exists(lowerPath, ec)) return lowerPath;
  const std::string upperPath = base + upper;
  if (std::filesystem::exists(upperPath, ec)) return upperPath;
  // Neither exists: the lower-case name is the one the error will mention.
  return lowerPath;
}

std::int16_t CountField(const TextReader& reader, const char* key, std::int32_t value,
                        bool mustBePositive) {
  // The range is tested before the sign, so NROWS 40000 reports the range. NODATA passes false and
  // may be negative, such as -9999.
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max())
    throw Error(reader.Name() + ": " + key + " " + std::to_string(value) +
                " lies outside -32768..32767");
  if (mustBePositive && value <= 0)
    throw Error(reader.Name() + ": " + key + " " + std::to_string(value) + " is not positive");
  return static_cast<std::int16_t>(value);
}

double StepField(const TextReader& reader, const char* key, double value) {
  // Only zero is refused; a negative step is kept as read.
  if (value == 0) throw Error(reader.Name() + ": " + key + " is 0");
  return value;
}

}  // namespace

std::string TileName(const std::string& dir) {
  const auto slash = dir.rfind('/');
  // "data/N49" gives "N49"; a path without a slash is its own name.
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

std::string TileDirectoryOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (std::filesystem::is_directory(p, ec)) return path;
  if (!std::filesystem::is_regular_file(p, ec)) return {};
  const std::string ext = p.extension().string();
  // Only all-lower or all-upper extensions count, so "N49.Hdr" is refused.
  const bool tileFile = ext == ".hdr" || ext == ".HDR" || ext == ".dem" || ext == ".DEM";
  // "/x/N49/N49.hdr" gives "/x/N49", while "/x/N49/other.hdr" gives empty.
  if (!tileFile || p.stem() != p.parent_path().filename()) return {};
  return p.parent_path().string();
}

std::string TileHeaderPath(const std::string& dir) { return WithFallback(dir, ".hdr", ".HDR"); }

std::string TileSamplePath(const std::string& dir) { return WithFallback(dir, ".dem", ".DEM"); }

void ScanTileHeader(TextReader& reader, DemTileHeader& header) {
  // The letters end NROWS, NCOLS, (BANDGAPBYTE)S, (NODA)TA, ULXMAP, ULYMAP,
  // XDIM and YDIM; G and S pass over the key words between NCOLS and NODATA.
  reader.SkipPast('S');
  header.NumRow = CountField(reader, "NROWS", reader.ReadInteger(), true);
  reader.SkipPast('S');
  header.NumCol = CountField(reader, "NCOLS", reader.ReadInteger(), true);
  reader.SkipPast('G');
  reader.SkipPast('S');
  reader.SkipPast('T');
  reader.SkipPast('A');
  header.BrackCode = CountField(reader, "NODATA", reader.ReadInteger(), false);
  // The first P ends ULXMAP, so longitude is read before latitude.
  reader.SkipPast('P');
  header.UpperLeftLon = reader.ReadReal();
  reader.SkipPast('P');
  header.UpperLeftLat = reader.ReadReal();
  reader.SkipPast('M');
  header.StepLon = StepField(reader, "XDIM", reader.ReadReal());
  reader.SkipPast('M');
  header.StepLat = StepField(reader, "YDIM", reader.ReadReal());
}

void ReadTileHeader(const std::string& path, DemTileHeader& header) {
  TextReader reader(path);
  ScanTileHeader(reader, header);
}

}  // namespace orolith
