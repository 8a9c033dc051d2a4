// SRTM elevation files: N49E006.hgt holds the one-degree square whose
// south-west sample lies at 49 N, 6 E, as 1201 x 1201 (3 arc seconds) or
// 3601 x 3601 (1 arc second) big-endian signed 16-bit samples, rows north to
// south, without a header. The outer rows and columns repeat the
// neighbours' edges. -32768 marks a missing height.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sources/TileHeader.h"

namespace orolith {

inline constexpr std::int16_t kSrtmNoData = -32768;

// The whole degrees of a tile's south-west sample.
struct SrtmCorner {
  int Lat = 0;  // -90 .. 89
  int Lon = 0;  // -180 .. 179
};

// The corner a hemisphere letter and two digits of latitude, and one and
// three digits of longitude, give (N49, E006); nothing for other letters,
// digits or a corner off the globe. The letters are compared as given.
std::optional<SrtmCorner> ParseCorner(char ns, std::string_view lat, char ew, std::string_view lon);

// True for a file name ending in ".hgt", in any case.
bool IsSrtmFileName(std::string_view fileName);

// The corner a file name gives: N or S and two digits, E or W and three
// digits, then ".hgt" (letters in any case). Nothing for any other name, and
// for one off the globe (N90, S91, E180, W181).
std::optional<SrtmCorner> ParseSrtmName(std::string_view fileName);

// The header a tile with that corner and a sample file of fileSize bytes
// reads as: 1201 or 3601 samples a side, one degree, no-data -32768. Nothing
// when the size is neither.
std::optional<DemTileHeader> SrtmHeader(const SrtmCorner& corner, std::int64_t fileSize);

}  // namespace orolith
