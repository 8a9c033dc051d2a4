// Any bytes opened as a grid, in stream and in mapped mode: the id test, the
// header, node reads over the grid, reads by point, interpolation, normals
// and the XYZ text export. Checked besides crashes: none of it changes the
// file.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "grid/GridFile.h"
#include "platform/Errors.h"

using namespace orolith;

namespace {

// A header may claim up to 65535 x 65535 nodes over a file of a few bytes;
// walking all of them (or writing them as text) would take hours and prove
// nothing more, so the harness walks at most this many.
constexpr std::int64_t kNodeBudget = 1 << 14;

// Points worth asking about: the corners and the middle of the grid, half a
// step outside it, and a few taken from the input itself.
std::vector<XYData> PointsFor(const rcGridCape& cape, fuzz::Bytes extra) {
  const double minX = cape.MinX, maxX = cape.MaxX, minY = cape.MinY, maxY = cape.MaxY;
  const double sx = cape.StepX, sy = cape.StepY;
  std::vector<XYData> points = {{minX, minY},
                                {maxX, maxY},
                                {(minX + maxX) / 2, (minY + maxY) / 2},
                                {minX - sx / 2, minY + sy / 2},
                                {maxX - sx / 4, maxY - sy / 4},
                                {minX + sx * 0.5, minY + sy * 0.5}};
  for (int i = 0; i < 3 && extra.Left() >= 16; ++i) points.push_back({extra.Take<double>(), extra.Take<double>()});
  return points;
}

void Exercise(GridFile& grid, const std::uint8_t* data, std::size_t size) {
  grid.TestGrid();  // before opening: by name in mapped mode, false in stream mode
  if (!grid.OpenGSGrid()) return;
  grid.TestGrid();
  grid.GetGridCape();
  const rcGridCape cape = grid.Cape;
  const std::int64_t nodes = std::int64_t{cape.NumCol} * cape.NumRow;
  double z = 0;
  if (nodes <= kNodeBudget) {
    for (std::int32_t row = 0; row <= cape.NumRow + 1; ++row)
      for (std::int32_t col = 0; col <= cape.NumCol + 1; ++col) grid.Node(row, col, z);
  } else {
    // The first and last row and column, and the far corner.
    for (std::int32_t col = 1; col <= cape.NumCol && col <= 64; ++col) grid.Node(1, col, z);
    for (std::int32_t row = 1; row <= cape.NumRow && row <= 64; ++row) grid.Node(row, 1, z);
    try {
      grid.Node(cape.NumRow, cape.NumCol, z);
    } catch (const Error&) {
      // A position beyond 32 bits is an integer overflow, by design.
    }
  }
  fuzz::Bytes extra(data + (size > 48 ? size - 48 : 0), size > 48 ? 48 : 0);
  for (const XYData& p : PointsFor(cape, extra)) {
    // Each call may refuse its point with an arithmetic error; the others
    // still get their turn.
    try {
      grid.NodeXY(p.X, p.Y, z);
    } catch (const Error&) {
    }
    try {
      const double h = grid.GetDataFromGrid(p);
      (void)h;
    } catch (const Error&) {
    }
    try {
      rcCosVector normal;
      // The vertical part is 1 / |(gx, gy, 1)|: never negative or NaN, and 0
      // only when a steep gradient lets it underflow.
      if (grid.GetGridNormal(p.X, p.Y, normal) && !(normal.CosZ >= 0 && normal.CosZ <= 1))
        fuzz::Fail("a normal with a vertical part outside 0..1");
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchDir() + "/fuzz.grd";
  const std::string textPath = fuzz::ScratchDir() + "/fuzz.txt";
  fuzz::WriteBytes(path, bytes);

  for (bool mapped : {false, true}) {
    GridFile grid;
    grid.GridName = path;
    grid.SetMapped(mapped);
    try {
      Exercise(grid, data, size);
      grid.CloseGSGrid();
      // The export opens the grid itself; only grids the budget allows.
      if (size >= 8 && std::int64_t{gridfile::GetU16(data + 4)} * gridfile::GetU16(data + 6) <= kNodeBudget)
        grid.WriteXyzFile(textPath);
    } catch (const Error&) {
      // Arithmetic refusals (a header with 1 column, NaN bounds, ...) and
      // file errors arrive here with their message.
    }
    if (grid.Opened()) {
      grid.CloseGSGrid();
    }
    if (fuzz::ReadBytes(path) != bytes) fuzz::Fail("reading a grid changed its file");
  }
  return 0;
}
