// orolith_make_srtm PARENT: writes four SRTM files of 3 arc seconds
// (1201 x 1201 samples), N45E006, N45E007, N46E006 and N46E007, into
// PARENT/SRTM3 unless they are there already, and prints the directory.
// Their heights are one terrain across the four, the rows and columns they
// share alike.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace orolith::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PARENT\n", argv[0]);
    return 2;
  }
  try {
    const std::string dir = std::string(argv[1]) + "/SRTM3";
    fs::create_directories(dir);
    constexpr int kSide = 1201;
    for (const int lat : {45, 46})
      for (const int lon : {6, 7}) {
        const std::string path = dir + "/N" + std::to_string(lat) + "E00" + std::to_string(lon) + ".hgt";
        std::error_code ec;
        if (fs::file_size(path, ec) == std::uintmax_t{2} * kSide * kSide && !ec) continue;
        // Row 0 of the terrain at 47 N, column 0 at 6 E.
        const int row0 = (46 - lat) * (kSide - 1), col0 = (lon - 6) * (kSide - 1);
        WriteSrtmFile(path, kSide, [=](int r, int k) { return GeneratedSample(row0 + r, col0 + k); });
      }
    std::printf("%s\n", dir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
