// The tiles the tests build: headers by their values, the full-size tile of
// the worked example (by its values and as the text of its NAME.hdr), and
// the bytes of a sample file, all written without the code under test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sources/TileHeader.h"

namespace orolith::test {

// rows x cols samples, the north-west one at (north, west); rows lie stepLat
// apart southward, columns stepLon apart eastward; no-data -9999.
inline DemTileHeader TileHeaderOf(int rows, int cols, double north, double west, double stepLat,
                                  double stepLon) {
  DemTileHeader h;
  h.NumRow = static_cast<std::int16_t>(rows);
  h.NumCol = static_cast<std::int16_t>(cols);
  h.BrackCode = -9999;
  h.UpperLeftLat = north;
  h.UpperLeftLon = west;
  h.StepLat = stepLat;
  h.StepLon = stepLon;
  return h;
}

// The bundled tile's grid: its north-west sample and its 30-arc-second spacing
// as its header writes them.
inline constexpr double kSampleTileNorth = 50.1875;
inline constexpr double kSampleTileWest = 5.745833333333333;
inline constexpr double kArcSeconds30 = 0.00833333333333;

// A tile of rows x cols samples on the bundled tile's grid.
inline DemTileHeader SmallTileHeader(int rows, int cols) {
  return TileHeaderOf(rows, cols, kSampleTileNorth, kSampleTileWest, kArcSeconds30, kArcSeconds30);
}

// The worked example: 6000 x 4800 samples of 30 arc seconds, the north-west
// one at 89.99583333333334 N, 139.99583333333334 W, no-data -9999.
inline DemTileHeader WorkedExampleHeader() {
  return TileHeaderOf(6000, 4800, 89.99583333333334, -139.99583333333334, kArcSeconds30, kArcSeconds30);
}

// Its NAME.hdr, as distributed (lines ended by carriage return and line feed).
inline constexpr char kWorkedExampleHeaderText[] =
    "BYTEORDER      M\r\n"
    "LAYOUT       BIL\r\n"
    "NROWS         6000\r\n"
    "NCOLS         4800\r\n"
    "NBANDS        1\r\n"
    "NBITS         16\r\n"
    "BANDROWBYTES         9600\r\n"
    "TOTALROWBYTES        9600\r\n"
    "BANDGAPBYTES         0\r\n"
    "NODATA        -9999\r\n"
    "ULXMAP        -139.99583333333334\r\n"
    "ULYMAP        89.99583333333334\r\n"
    "XDIM          0.00833333333333\r\n"
    "YDIM          0.00833333333333\r\n";

// The bytes of a sample file of h with the heights height(r, k), 1-based:
// big-endian 16 bits, row after row from the north-west corner.
inline std::string SampleFileBytes(const DemTileHeader& h, const std::function<int(int r, int k)>& height) {
  std::string bytes;
  bytes.reserve(2 * static_cast<std::size_t>(h.NumRow) * static_cast<std::size_t>(h.NumCol));
  for (int r = 1; r <= h.NumRow; ++r)
    for (int k = 1; k <= h.NumCol; ++k) {
      const auto v = static_cast<std::uint16_t>(height(r, k));
      bytes += static_cast<char>(v >> 8);
      bytes += static_cast<char>(v & 0xFF);
    }
  return bytes;
}

// The height held by sample (r, k) of a tile numCol samples wide whose file
// holds bytes.
inline std::int16_t SampleAt(const std::string& bytes, int numCol, int r, int k) {
  const std::size_t at = 2 * (static_cast<std::size_t>(numCol) * (r - 1) + (k - 1));
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 |
                                                              static_cast<std::uint8_t>(bytes[at + 1])));
}

}  // namespace orolith::test
