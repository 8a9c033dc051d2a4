// The records the grid component shares with its hosts, the blanking
// convention, and the field codecs of the Surfer 6 binary grid. The file is
// little-endian on every host, so fields are always encoded one by one
// (platform/ByteOrder.h) and never by viewing host memory as a record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ByteOrder.h"

namespace orolith {

// The header of a grid. NumCol..MaxZ mirror bytes 4..55 of the file (52
// bytes without gaps); StepX and StepY live in memory only.
// Packing leaves the doubles unaligned: use them by value and never bind a
// reference or pointer to one (EXPECT_EQ(+cape.MinX, ...), not
// EXPECT_EQ(cape.MinX, ...); an out parameter takes a local, then assign).
#pragma pack(push, 1)
struct rcGridCape {
  std::uint16_t NumCol = 0;
  std::uint16_t NumRow = 0;
  double MinX = 0;
  double MaxX = 0;
  double MinY = 0;
  double MaxY = 0;
  double MinZ = 0;
  double MaxZ = 0;
  double StepX = 0;
  double StepY = 0;
};
#pragma pack(pop)
static_assert(offsetof(rcGridCape, MinX) == 4);
static_assert(offsetof(rcGridCape, MaxZ) == 44);
static_assert(offsetof(rcGridCape, StepX) == 52, "NumCol..MaxZ must be exactly 52 bytes");
static_assert(sizeof(rcGridCape) == 68);

struct XYData {
  double X = 0;
  double Y = 0;
};

struct rcCosVector {
  double CosX = 0;
  double CosY = 0;
  double CosZ = 0;
};

struct XYZData {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

// What new grids are filled with (bit pattern 0x7EFFFFEE).
inline constexpr float GridBlankStored = 1.70141e38f;
// What reading operations preset their result to (0x47DFFFFDBD19D02C).
inline constexpr double GridBlankPreset = 1.70141e38;
// A node holds a value when it is not above this; NaN fails the test too.
inline constexpr double GridBlankThreshold = 1.7e38;

inline bool IsGridValue(double z) { return z <= GridBlankThreshold; }

// The height range of a grid as its header carries it: the smallest and the
// largest value, blanks left out; 1e38 and -1e38 while no value was seen.
struct GridHeightRange {
  double Min = 1e38;
  double Max = -1e38;
  void Add(double z) {
    if (!IsGridValue(z)) return;
    if (z > Max) Max = z;
    if (z < Min) Min = z;
  }
};

namespace gridfile {

// Byte layout of the file.
inline constexpr std::int32_t IdSize = 4;
inline constexpr std::int32_t CapeOffset = 4;
inline constexpr std::int32_t CapeBlockSize = 52;
inline constexpr std::int32_t HeaderSize = 56;
inline constexpr std::int32_t MinZOffsetInCape = 36;
inline constexpr std::int32_t MaxZOffsetInCape = 44;
inline constexpr std::int32_t NodeSize = 4;
inline constexpr unsigned char Id[IdSize] = {'D', 'S', 'B', 'B'};

// The file's fields, least significant byte first.
inline void PutU16(unsigned char* p, std::uint16_t v) { StoreLittleEndian(p, v); }
inline std::uint16_t GetU16(const unsigned char* p) { return LoadLittleEndian<std::uint16_t>(p); }
inline void PutU32(unsigned char* p, std::uint32_t v) { StoreLittleEndian(p, v); }
inline std::uint32_t GetU32(const unsigned char* p) { return LoadLittleEndian<std::uint32_t>(p); }
inline void PutF32(unsigned char* p, float v) { StoreLittleEndian(p, v); }
inline float GetF32(const unsigned char* p) { return LoadLittleEndian<float>(p); }
inline void PutF64(unsigned char* p, double v) { StoreLittleEndian(p, v); }
inline double GetF64(const unsigned char* p) { return LoadLittleEndian<double>(p); }

// The 52-byte header block (file bytes 4..55) from and into a record.
inline void EncodeCapeBlock(const rcGridCape& cape, unsigned char* block) {
  PutU16(block + 0, cape.NumCol);
  PutU16(block + 2, cape.NumRow);
  PutF64(block + 4, cape.MinX);
  PutF64(block + 12, cape.MaxX);
  PutF64(block + 20, cape.MinY);
  PutF64(block + 28, cape.MaxY);
  PutF64(block + 36, cape.MinZ);
  PutF64(block + 44, cape.MaxZ);
}
inline void DecodeCapeBlock(const unsigned char* block, rcGridCape& cape) {
  cape.NumCol = GetU16(block + 0);
  cape.NumRow = GetU16(block + 2);
  cape.MinX = GetF64(block + 4);
  cape.MaxX = GetF64(block + 12);
  cape.MinY = GetF64(block + 20);
  cape.MaxY = GetF64(block + 28);
  cape.MinZ = GetF64(block + 36);
  cape.MaxZ = GetF64(block + 44);
}

// The file's bytes of count nodes: data itself where the host's floats
// already are those bytes, else their encoding, made in scratch.
inline const void* EncodeNodes(const float* data, std::size_t count, std::vector<unsigned char>& scratch) {
  if constexpr (std::endian::native == std::endian::little && sizeof(float) == NodeSize) {
    return data;
  } else {
    scratch.resize(count * NodeSize);
    for (std::size_t i = 0; i < count; ++i) PutF32(scratch.data() + i * NodeSize, data[i]);
    return scratch.data();
  }
}

}  // namespace gridfile

}  // namespace orolith
