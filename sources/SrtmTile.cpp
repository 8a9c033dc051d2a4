/*
 * Recognises SRTM file names and turns a name's corner and the file's byte count into a tile
 * header. A name is first checked for its extension, then split into hemisphere letters and digit
 * fields, which ParseCorner range-checks. SrtmHeader infers the resolution from the size alone.
 */
#include "sources/SrtmTile.h"

#include <cctype>

namespace orolith {

namespace {

constexpr std::string_view kExtension = ".hgt";

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The number of the digits at text[at .. at + count), or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    // A sign, space or letter gives -1, so "4x" fails while "04" reads as 4; two or three digits
    // cannot overflow an int.
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool IsSrtmFileName(std::string_view fileName) {
  if (fileName.size() < kExtension.size()) return false;
  const std::string_view ext = fileName.substr(fileName.size() - kExtension.size());
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (Upper(ext[i]) != Upper(kExtension[i])) return false;
  return true;
}

std::optional<SrtmCorner> ParseCorner(char ns, std::string_view latText, char ew, std::string_view lonText) {
  if (latText.size() != 2 || lonText.size() != 3) return std::nullopt;
  const int lat = Digits(latText, 0, 2), lon = Digits(lonText, 0, 3);
  if (lat < 0 || lon < 0) return std::nullopt;
  SrtmCorner corner;
  // N stops at 89 and S starts at 1, so corner latitudes stay within -90..89 and S00 is not a
  // second name for N00's tile.
  if (ns == 'N' && lat <= 89)
    corner.Lat = lat;
  else if (ns == 'S' && lat >= 1 && lat <= 90)
    corner.Lat = -lat;
  else
    return std::nullopt;
  if (ew == 'E' && lon <= 179)
    corner.Lon = lon;
  else if (ew == 'W' && lon >= 1 && lon <= 180)
    corner.Lon = -lon;
  else
    return std::nullopt;
  return corner;
}

std::optional<SrtmCorner> ParseSrtmName(std::string_view fileName) {
  if (fileName.size() != 7 + kExtension.size() || !IsSrtmFileName(fileName)) return std::nullopt;
  return ParseCorner(Upper(fileName[0]), fileName.substr(1, 2), Upper(fileName[3]), fileName.substr(4, 3));
}

std::optional<DemTileHeader> SrtmHeader(const SrtmCorner& corner, std::int64_t fileSize) {
  // Sides of 1201 and 3601 samples span one degree in 1200 and 3600 steps. A 2884802-byte file (2
  // x 1201 x 1201) gets StepLat 1/1200, and for N49 its top row lies at 50.
  for (const std::int32_t side : {1201, 3601}) {
    if (fileSize != std::int64_t{2} * side * side) continue;
    DemTileHeader h;
    h.NumRow = side;
    h.NumCol = side;
    h.BrackCode = kSrtmNoData;
    h.UpperLeftLat = corner.Lat + 1;
    h.UpperLeftLon = corner.Lon;
    h.StepLat = 1.0 / (side - 1);
    h.StepLon = h.StepLat;
    return h;
  }
  return std::nullopt;
}

}  // namespace orolith
