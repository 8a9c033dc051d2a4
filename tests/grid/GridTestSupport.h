// Small helpers for the grid tests: headers, raw bytes of grid files, a
// progress bar that remembers what it was told, a grid whose mapped close
// fails.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "grid/GSGridTypes.h"
#include "platform/ProgressBar.h"
#include "platform/SystemCalls.h"
#include "tests/support/TempDir.h"

namespace orolith {

namespace gridtest {

inline rcGridCape MakeCape(int cols, int rows, double minX, double maxX, double minY, double maxY) {
  rcGridCape c;
  c.NumCol = static_cast<std::uint16_t>(cols);
  c.NumRow = static_cast<std::uint16_t>(rows);
  c.MinX = minX;
  c.MaxX = maxX;
  c.MinY = minY;
  c.MaxY = maxY;
  c.StepX = cols > 1 ? (maxX - minX) / (cols - 1) : 0;
  c.StepY = rows > 1 ? (maxY - minY) / (rows - 1) : 0;
  return c;
}

// The grid file is little-endian. These helpers copy host values byte for
// byte, so that a byte-order slip made alike in the engine's writer and
// reader cannot pass through them; hence the host must be little-endian too.
static_assert(std::endian::native == std::endian::little, "the grid test helpers copy host bytes");

template <typename T>
T ValueAt(const std::string& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}
template <typename T>
void Append(std::string& bytes, T v) {
  char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  bytes.append(raw, sizeof v);
}

inline std::uint32_t U32At(const std::string& bytes, std::size_t offset) {
  return ValueAt<std::uint32_t>(bytes, offset);
}
inline float F32At(const std::string& bytes, std::size_t offset) { return ValueAt<float>(bytes, offset); }
inline double F64At(const std::string& bytes, std::size_t offset) { return ValueAt<double>(bytes, offset); }
inline std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}
inline float FloatFromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A whole grid file: the id, the eight header fields in file order, then the
// nodes, written without the code under test.
inline std::string GridBytes(const rcGridCape& cape, const std::vector<std::uint32_t>& nodeBits,
                             const char* id = "DSBB") {
  std::string out(id, 4);
  Append<std::uint16_t>(out, cape.NumCol);
  Append<std::uint16_t>(out, cape.NumRow);
  for (double v : {+cape.MinX, +cape.MaxX, +cape.MinY, +cape.MaxY, +cape.MinZ, +cape.MaxZ}) Append(out, v);
  for (std::uint32_t bits : nodeBits) Append(out, bits);
  return out;
}

inline std::uint32_t FloatBits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

class RecordingBar : public orolith::ProgressBar {
 public:
  std::vector<int> positions;  // every distinct position reported, in order
  bool everVisible = false;

 protected:
  void Changed() override {
    if (Visible()) everVisible = true;
    if (positions.empty() || positions.back() != Position()) positions.push_back(Position());
  }
};

// A grid (GridFile or a component built on it) whose mapped close is refused
// by the system at both steps that can fail: BreakClose, on a grid open in
// mapped mode, moves the view's address off its page (unmapping it is
// refused) and swaps the mapping's descriptor for one that is not open
// (closing it is refused). The real view and descriptor are released here.
// Nothing may write the view back (UpDateGSGrid) once it is broken.
template <class Grid>
class CloseFailingGrid : public Grid {
 public:
  using Grid::Grid;
  ~CloseFailingGrid() override { ReleaseReal(); }

  void BreakClose() {
    realView_ = this->pMappedFile;
    realSize_ = static_cast<std::size_t>(this->FileSize);
    realDescriptor_ = this->hMapping.Release();
    this->pMappedFile += 1;
    this->hMapping = sys::File(std::numeric_limits<int>::max());
  }
  void ReleaseReal() {
    if (realView_) ::munmap(realView_, realSize_);
    if (realDescriptor_ >= 0) ::close(realDescriptor_);
    realView_ = nullptr;
    realDescriptor_ = -1;
  }

 private:
  unsigned char* realView_ = nullptr;
  std::size_t realSize_ = 0;
  int realDescriptor_ = -1;
};

}  // namespace gridtest

}  // namespace orolith
