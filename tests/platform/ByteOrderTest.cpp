/*
 * Checks that the byte-order helpers read and write numbers in the files' fixed order, independent
 * of the host's own order. Big-endian and little-endian loads of the same bytes give different
 * integers, and the loads of float and double use little-endian IEEE bytes. Stores write the bytes
 * in the same order the loads read, so a value stored and compared with its sample bytes matches
 * them.
 */
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace orolith {
namespace {

// The bytes as the files hold them, whatever this host's order.
TEST(ByteOrder, NumbersReadAndWrittenInTheFilesOrder) {
  const unsigned char sample[] = {0xFC, 0x18};  // -1000, most significant byte first
  EXPECT_EQ(LoadBigEndian<std::int16_t>(sample), -1000);
  EXPECT_EQ(LoadBigEndian<std::uint16_t>(sample), 0xFC18);
  EXPECT_EQ(LoadLittleEndian<std::uint16_t>(sample), 0x18FC);

  const unsigned char count[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(LoadLittleEndian<std::uint32_t>(count), 0x12345678u);
  // The IEEE single bytes of -1.5, least significant first.
  const unsigned char minusOneAndAHalf[] = {0x00, 0x00, 0xC0, 0xBF};
  EXPECT_EQ(LoadLittleEndian<float>(minusOneAndAHalf), -1.5f);
  const unsigned char twoHundredAndFiftySix[] = {0, 0, 0, 0, 0, 0, 0x70, 0x40};
  EXPECT_EQ(LoadLittleEndian<double>(twoHundredAndFiftySix), 256.0);

  // One buffer is reused; each store is compared only over its own width, 2, 4 or 8 bytes.
  unsigned char out[8] = {};
  StoreLittleEndian(out, std::uint16_t{0x0102});
  EXPECT_EQ(out[0], 0x02);
  EXPECT_EQ(out[1], 0x01);
  StoreLittleEndian(out, -1.5f);
  EXPECT_EQ(0, std::memcmp(out, minusOneAndAHalf, 4));
  StoreLittleEndian(out, 256.0);
  EXPECT_EQ(0, std::memcmp(out, twoHundredAndFiftySix, 8));
}

}  // namespace
}  // namespace orolith
