/*
 * Builds sets of tiles from one height function. WriteSplitTile cuts a large header into a grid of
 * part headers through PartHeader and writes each part with WriteTile, shifting the sampling to
 * the part's offset. GlobalLayout works out the names, headers and box offsets of the global set.
 * WriteGlobalSet writes that layout as flat .hdr/.dem pairs, sampled from a global function or
 * filled with zeros. WriteSrtmFile writes a square of big-endian samples with no header.
 */
#include "tests/support/TileSetGenerator.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Errors.h"
#include "tests/support/TileGenerator.h"

namespace orolith::bench {

DemTileHeader HeaderAt(int rows, int cols, double lat, double lon, double step, std::int16_t noData) {
  DemTileHeader h;
  h.NumRow = rows;
  h.NumCol = cols;
  h.BrackCode = noData;
  h.UpperLeftLat = lat;
  h.UpperLeftLon = lon;
  h.StepLat = step;
  h.StepLon = step;
  return h;
}

DemTileHeader PartHeader(const DemTileHeader& big, int r0, int c0, int rows, int cols) {
  DemTileHeader h = big;
  h.NumRow = rows;
  h.NumCol = cols;
  h.UpperLeftLat = RowLatitude(big, r0);
  h.UpperLeftLon = ColumnLongitude(big, c0);
  return h;
}

void WriteSplitTile(const std::string& setDir, const DemTileHeader& big, const SampleFunction& sample,
                    const std::vector<int>& rowCuts, const std::vector<int>& colCuts) {
  // Turns the cuts into boundaries. With NumRow 90 and cuts {41}, rows becomes {1, 41, 91}, giving
  // parts of rows 1..40 and 41..90; with ascending cuts, every part has at least one row.
  std::vector<int> rows{1}, cols{1};
  rows.insert(rows.end(), rowCuts.begin(), rowCuts.end());
  cols.insert(cols.end(), colCuts.begin(), colCuts.end());
  rows.push_back(big.NumRow + 1);
  cols.push_back(big.NumCol + 1);
  const std::size_t nr = rows.size() - 1, nc = cols.size() - 1;
  for (std::size_t i = 0; i < nr; ++i)
    for (std::size_t j = 0; j < nc; ++j) {
      // Letters count down from the south-east. With a 2 x 2 split, the north-west part (i = 0, j
      // = 0) is "bb" and the south-east part is "aa".
      const std::string name{static_cast<char>('a' + nr - 1 - i), static_cast<char>('a' + nc - 1 - j)};
      const int r0 = rows[i], c0 = cols[j];
      WriteTile(setDir, name, PartHeader(big, r0, c0, rows[i + 1] - r0, cols[j + 1] - c0),
                [&](int r, int k) { return sample(r0 + r - 1, c0 + k - 1); });
    }
}

void WriteSrtmFile(const std::string& path, int side, const SampleFunction& sample) {
  std::vector<unsigned char> bytes;
  bytes.reserve(2 * static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
  for (int r = 1; r <= side; ++r)
    for (int k = 1; k <= side; ++k) {
      const auto v = static_cast<std::uint16_t>(sample(r, k));
      bytes.push_back(static_cast<unsigned char>(v >> 8));
      bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw FileError(SystemErrorText("Can not create", path, errno));
  // The whole file is built in memory first: a side of 3601 gives 25,934,402 bytes.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, then both failures are reported as one FileError.
  if (std::fclose(f) != 0 || !written) throw FileError(SystemErrorText("Can not write", path, errno));
}

std::vector<LayoutTile> GlobalLayout(double step, std::int16_t noData) {
  std::vector<LayoutTile> tiles;
  auto add = [&](int west, int north, int width, int height) {
    char name[16];
    // For example, west -180 and north 90 give "W180N90", and west 20 and north -10 give
    // "E020S10".
    std::snprintf(name, sizeof name, "%c%03d%c%02d", west < 0 ? 'W' : 'E', std::abs(west), north < 0 ? 'S' : 'N',
                  std::abs(north));
    LayoutTile t;
    t.Name = name;
    // Degrees over step, rounded. At step 1/120, 50 degrees give 6000 rows and 40 degrees give
    // 4800 columns.
    t.Header.NumRow = static_cast<std::int32_t>(std::lround(height / step));
    t.Header.NumCol = static_cast<std::int32_t>(std::lround(width / step));
    t.Header.BrackCode = noData;
    // The first sample lies half a step inside the tile's north-west corner.
    t.Header.UpperLeftLat = north - step / 2;
    t.Header.UpperLeftLon = west + step / 2;
    t.Header.StepLat = step;
    t.Header.StepLon = step;
    // Offset of the tile's first sample in the global box. At step 1/120, north 40 gives row 6000
    // and west -140 gives column 4800.
    t.Row = static_cast<int>(std::lround((90 - north) / step));
    t.Col = static_cast<int>(std::lround((west + 180) / step));
    tiles.push_back(t);
  };
  // Three bands of nine 40-degree tiles, plus six 60-degree tiles south of 60 S, make the 33
  // tiles.
  for (const int north : {90, 40, -10})
    for (int west = -180; west < 180; west += 40) add(west, north, 40, 50);
  for (int west = -180; west < 180; west += 60) add(west, -60, 60, 30);
  return tiles;
}

std::vector<LayoutTile> WriteGlobalSet(const std::string& setDir, double step,
                                       const std::function<int(int, int)>& global) {
  // This overload throws std::filesystem::filesystem_error on failure.
  std::filesystem::create_directories(setDir);
  const std::vector<LayoutTile> tiles = GlobalLayout(step);
  for (const LayoutTile& t : tiles) {
    const std::string base = setDir + "/" + t.Name;
    // An empty global selects the zero-filled files below.
    if (global) {
      WriteTileFiles(base + ".hdr", base + ".dem", t.Header,
                     [&](int r, int k) { return global(t.Row + r - 1, t.Col + k - 1); });
      continue;
    }
    WriteTileHeader(base + ".hdr", t.Header);
    std::ofstream(base + ".dem", std::ios::binary | std::ios::trunc).close();
    // resize_file extends the empty file with zero bytes up to two bytes per sample, which is a
    // height of 0 everywhere.
    std::filesystem::resize_file(base + ".dem", std::uintmax_t{2} * t.Header.NumRow * t.Header.NumCol);
  }
  return tiles;
}

}  // namespace orolith::bench
