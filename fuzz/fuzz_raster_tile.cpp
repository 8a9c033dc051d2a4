// A raster file made from the input, loaded as a tile through GDAL and read:
//   uint8: the file's name (a .tif, a Copernicus name whose layout the file
//     must then hold, a .zip), then the file's bytes.
// A loaded tile is read whole where it is small, else in windows at its
// corners and centre.
// Checked besides crashes: a file that loads gives a box of at least one
// sample and heights of its type, and reading never changes the file.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"
#include "sources/Sources.h"
#include "sources/TileSetReader.h"
#include "sources/gdal/GdalRasters.h"

using namespace orolith;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietDialogs();
  // One thread decodes, so that a finding replays alike.
  setenv("GDAL_NUM_THREADS", "1", 1);
  UseGdalRasters();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  static const char* const kNames[] = {"tile.tif", "Copernicus_DSM_COG_30_N49_00_E006_00_DEM.tif", "tile.zip"};
  const std::string path = fuzz::ScratchDir() + "/" + kNames[in.Take<std::uint8_t>() % 3];
  const std::string bytes(in.Rest());
  fuzz::WriteBytes(path, bytes);

  std::shared_ptr<const TileSet> set;
  try {
    set = LoadSource(path);
  } catch (const Error&) {
    return 0;  // refused with a message
  }
  const DemTileHeader& box = set->Box();
  if (box.NumRow < 1 || box.NumCol < 1) fuzz::Fail("a tile without samples was loaded");

  TileSetReader reader(set);
  const std::int64_t rows = box.NumRow, cols = box.NumCol, side = 64;
  const std::int64_t r1 = std::max<std::int64_t>(rows - side, 0), c1 = std::max<std::int64_t>(cols - side, 0);
  const SampleBlock blocks[] = {{0, 0, std::min(rows, side), std::min(cols, side)},
                                {r1, c1, std::min(rows, side), std::min(cols, side)},
                                {rows / 2, cols / 2, std::min(rows - rows / 2, side), std::min(cols - cols / 2, side)},
                                {0, 0, std::min<std::int64_t>(rows, 8), std::min<std::int64_t>(cols, 8), 7, 5}};
  for (const SampleBlock& block : blocks) {
    HeightBlock heights;
    try {
      if (!reader.Open(block)) continue;
      reader.Read(block, heights);
    } catch (const Error&) {
      continue;  // a block that cannot be read is told of, naming the file
    }
    if (heights.Type() != set->Heights() || heights.Rows() != block.Rows || heights.Cols() != block.Cols)
      fuzz::Fail("a block came back in another shape or type");
  }
  (void)reader.Close();
  if (fuzz::ReadBytes(path) != bytes) fuzz::Fail("reading changed the file");
  return 0;
}
