/*
 * Checks TileSampleStore, which opens a tile's sample file, holds a shared lock while it is open,
 * and returns 16-bit samples given a column count, a 1-based row and a 1-based column. The tests
 * cover byte order and offsets, read-only files, missing, empty and oversized files, and locking
 * against writers. OpenTileSamples reports ordinary failures by returning false but throws on a
 * range error.
 */
#include "sources/TileSamples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(TileSamples, ByteOrderAndOffsets) {
  TempDir tmp;
  // A 4800-column tile of two rows, every sample holding its own byte offset
  // / 2, so a wrong offset shows as a wrong value.
  std::string bytes(2 * 4800 * 2, '\0');
  // Sample i is written as i in two bytes, high byte first. So sample (row, col) of a 4800-column
  // tile holds (row−1)×4800 + col − 1; for example, (2, 4800) holds 9599.
  for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
    bytes[2 * i] = static_cast<char>(i >> 8);
    bytes[2 * i + 1] = static_cast<char>(i & 0xFF);
  }
  // Overrides the first two samples. The expected values 300 and −9999 below hold only if the high
  // byte comes first.
  bytes[0] = '\x01';
  bytes[1] = '\x2C';
  bytes[2] = '\xD8';
  bytes[3] = '\xF1';
  WriteFile(tmp / "T.dem", bytes);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(tmp / "T.dem"));
  EXPECT_EQ(store.Size(), 19200);
  EXPECT_EQ(store.TileSample(4800, 1, 1), 300);
  EXPECT_EQ(store.TileSample(4800, 1, 2), -9999);
  EXPECT_EQ(store.TileSample(4800, 2, 1), 4800);     // offset 9600
  EXPECT_EQ(store.TileSample(4800, 1, 4800), 4799);  // offset 9598
  EXPECT_EQ(store.TileSample(4800, 2, 4800), 9599);  // the last sample
  EXPECT_THROW(store.TileSample(4800, 3, 1), RangeCheckError);
  EXPECT_THROW(store.TileSample(4800, 1, 0), RangeCheckError);
  // Row 65535 of 32767 columns puts the offset beyond what the index arithmetic can hold. This is
  // reported as an overflow, not as out of range.
  EXPECT_THROW(store.TileSample(32767, 65535, 1), IntegerOverflowError);
  EXPECT_TRUE(store.CloseTileSamples().empty());
  EXPECT_FALSE(store.IsOpen());
  // An empty string from CloseTileSamples means no failure, and after it Data() is null.
  EXPECT_EQ(store.Data(), nullptr);
}

TEST(TileSamples, ReadOnlyTileOpens) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, std::string("\x01\x2C", 2));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(path));
  EXPECT_EQ(store.TileSample(1, 1, 1), 300);
}

TEST(TileSamples, MissingOrEmptyFileGivesFalseAndCreatesNothing) {
  TempDir tmp;
  TileSampleStore store;
  EXPECT_FALSE(store.OpenTileSamples(tmp / "T.dem"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "T.dem"));
  EXPECT_FALSE(store.IsOpen());
  WriteFile(tmp / "E.dem", "");
  EXPECT_FALSE(store.OpenTileSamples(tmp / "E.dem"));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.OpenTileSamples(tmp.Path().string()));  // a directory
  EXPECT_TRUE(std::filesystem::is_empty(tmp / "E.dem"));
}

TEST(TileSamples, FileOfTwoGibibytesIsARangeError) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, "");
  // At 2^31 bytes the store throws RangeCheckError instead of returning false as it does for
  // missing or empty files.
  std::filesystem::resize_file(path, std::uintmax_t{1} << 31);  // sparse: no disk, no read
  TileSampleStore store;
  EXPECT_THROW(store.OpenTileSamples(path), RangeCheckError);
  EXPECT_FALSE(store.IsOpen());
}

TEST(TileSamples, WritersAreKeptOutWhileOpen) {
  TempDir tmp;
  const std::string path = tmp / "T.dem";
  WriteFile(path, std::string(8, '\x01'));
  auto writerCanLock = [&] {
    const int fd = ::open(path.c_str(), O_RDWR);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
  };
  {
    TileSampleStore store;
    ASSERT_TRUE(store.OpenTileSamples(path));
    // The store's shared lock stops the exclusive attempt, and after CloseTileSamples that attempt
    // succeeds again.
    EXPECT_FALSE(writerCanLock());
    store.CloseTileSamples();
    EXPECT_TRUE(writerCanLock());
    ASSERT_TRUE(store.OpenTileSamples(path));
  }  // released by the destructor too
  EXPECT_TRUE(writerCanLock());

  // A writer at work: the tile is not opened.
  const int writer = ::open(path.c_str(), O_RDWR);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  TileSampleStore store;
  // An exclusive lock held through another descriptor makes the open return false rather than
  // wait. Once that lock is released, the same store opens.
  EXPECT_FALSE(store.OpenTileSamples(path));
  ::close(writer);
  EXPECT_TRUE(store.OpenTileSamples(path));
}

}  // namespace
}  // namespace orolith
