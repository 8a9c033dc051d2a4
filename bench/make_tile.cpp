// orolith_make_tile PARENT [NAME]: writes the benchmark tile PARENT/NAME
// (default W140N90) unless it is there already, and prints its directory.
#include <cstdio>
#include <exception>

#include "bench/FullTile.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s PARENT [NAME]\n", argv[0]);
    return 2;
  }
  try {
    std::printf("%s\n", orolith::bench::EnsureTile(argv[1], argc > 2 ? argv[2] : orolith::bench::kFullTileName).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
