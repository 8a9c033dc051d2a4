// orolith_make_set PARENT: writes the benchmark's tile of 12000 x 9600
// samples, PARENT/BIG4, and the same samples as four full-size tiles meeting
// at its centre (39.9958 N, 99.9958 W), PARENT/SET4, unless they are there
// already, and prints the two directories.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace {

namespace fs = std::filesystem;

bool HasSize(const std::string& path, std::uintmax_t size) {
  std::error_code ec;
  return fs::file_size(path, ec) == size && !ec;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orolith::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PARENT\n", argv[0]);
    return 2;
  }
  try {
    const std::string parent = argv[1];
    orolith::DemTileHeader big = FullSizeTileHeader();
    big.NumRow *= 2;
    big.NumCol *= 2;
    const std::string bigDir = EnsureTile(parent, "BIG4", big);
    const std::string setDir = parent + "/SET4";
    const std::uintmax_t partBytes = std::uintmax_t{2} * 6000 * 4800;
    bool whole = true;
    for (const char* name : {"aa", "ab", "ba", "bb"})
      whole = whole && HasSize(setDir + "/" + name + "/" + name + ".dem", partBytes);
    if (!whole) WriteSplitTile(setDir, big, GeneratedSample, {6001}, {4801});
    std::printf("%s\n%s\n", bigDir.c_str(), setDir.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
