// Numbers stored in a fixed byte order whatever the host's: a tile's samples
// are big-endian, a grid file's fields little-endian. Every such number in
// the program is read and written here.
//
// The bytes are copied into a number of the same width and swapped where the
// orders differ (never read by viewing the bytes as a number or a record):
// that compiles to a plain load, a swap at most, and loops of it vectorise.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orolith {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a host of mixed byte order");

namespace byteorder {

// The unsigned integer as wide as T.
template <typename T>
using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;

template <typename U>
constexpr U Swapped(U v) {
  if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
  else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
  else return __builtin_bswap64(v);
}

template <typename T, std::endian Order>
T Load(const void* p) {
  static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
  Bits<T> bits;
  std::memcpy(&bits, p, sizeof bits);
  if constexpr (Order != std::endian::native) bits = Swapped(bits);
  return std::bit_cast<T>(bits);
}

template <typename T, std::endian Order>
void Store(void* p, T v) {
  static_assert(std::is_arithmetic_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
  Bits<T> bits = std::bit_cast<Bits<T>>(v);
  if constexpr (Order != std::endian::native) bits = Swapped(bits);
  std::memcpy(p, &bits, sizeof bits);
}

}  // namespace byteorder

// The T (an integer or a float of 2, 4 or 8 bytes, floats by their IEEE bit
// pattern) in the sizeof(T) bytes at p, most significant byte first.
template <typename T>
T LoadBigEndian(const void* p) {
  return byteorder::Load<T, std::endian::big>(p);
}

// The same, least significant byte first.
template <typename T>
T LoadLittleEndian(const void* p) {
  return byteorder::Load<T, std::endian::little>(p);
}

// Puts v into the sizeof(T) bytes at p, least significant byte first.
template <typename T>
void StoreLittleEndian(void* p, T v) {
  byteorder::Store<T, std::endian::little>(p, v);
}

}  // namespace orolith
