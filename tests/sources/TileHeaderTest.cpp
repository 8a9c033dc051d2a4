/*
 * Checks how a tile header is read and how a tile's file names are found. ScanTileHeader fills a
 * DemTileHeader from text through a TextReader, and ReadTileHeader does the same from a file.
 * TileHeaderPath, TileSamplePath, TileName and TileDirectoryOf derive names from a tile directory
 * or from a path handed over. The worked-example text and the bundled LUX30 tile are the inputs.
 */
#include "sources/TileHeader.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

using test::TempDir;
using test::WriteFile;

const std::string kWorkedExample = test::kWorkedExampleHeaderText;

// start is a copy that is scanned in place and then returned, so the caller's argument is never
// changed.
DemTileHeader Scan(const std::string& text, DemTileHeader start = {}) {
  TextReader reader("T.hdr", text);
  ScanTileHeader(reader, start);
  return start;
}

TEST(TileHeader, WorkedExampleFindsEveryValue) {
  const DemTileHeader h = Scan(kWorkedExample);
  EXPECT_EQ(h.NumRow, 6000);
  EXPECT_EQ(h.NumCol, 4800);
  EXPECT_EQ(h.BrackCode, -9999);
  EXPECT_EQ(h.UpperLeftLon, -139.99583333333334);
  EXPECT_EQ(h.UpperLeftLat, 89.99583333333334);
  EXPECT_EQ(h.StepLon, 0.00833333333333);
  EXPECT_EQ(h.StepLat, 0.00833333333333);
}

TEST(TileHeader, BundledTileFromItsDirectory) {
  const std::string dir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  EXPECT_EQ(h.NumRow, 90);
  EXPECT_EQ(h.NumCol, 95);
  EXPECT_EQ(h.BrackCode, -9999);
  EXPECT_EQ(h.UpperLeftLat, 50.1875);
  EXPECT_EQ(TileSamplePath(dir), dir + "/LUX30.dem");
}

TEST(TileHeader, FieldsReadBeforeARefusalKeepTheirNewValues) {
  DemTileHeader h;
  h.NumRow = 1;
  h.NumCol = 2;
  h.BrackCode = 3;
  h.StepLon = 7;
  std::string text = kWorkedExample;
  // Makes the column count 40000, which the scan refuses. This shows that fields are stored one by
  // one as they are read, with nothing undone when a later field fails.
  text.replace(text.find("4800"), 4, "40000");
  TextReader reader("T.hdr", text);
  EXPECT_THROW(ScanTileHeader(reader, h), Error);
  EXPECT_EQ(h.NumRow, 6000);  // read and stored before
  EXPECT_EQ(h.NumCol, 2);     // refused, not stored wrapped
  EXPECT_EQ(h.BrackCode, 3);  // never reached
  EXPECT_EQ(h.StepLon, 7);
}

TEST(TileHeader, PathsFallBackToUpperCaseNames) {
  TempDir tmp;
  const std::string dir = tmp / "N30W100";
  std::filesystem::create_directory(dir);
  // Neither exists: the lower-case name is the one reported.
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.hdr");
  WriteFile(dir + "/N30W100.HDR", kWorkedExample);
  WriteFile(dir + "/N30W100.DEM", "");
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.HDR");
  EXPECT_EQ(TileSamplePath(dir), dir + "/N30W100.DEM");
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  EXPECT_EQ(h.NumCol, 4800);
  // Both exist: lower case first.
  WriteFile(dir + "/N30W100.hdr", "");
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.hdr");
  EXPECT_EQ(TileName("/"), "");
  // The root path yields no tile name, so the derived header path names no readable file and
  // reading it throws FileError.
  EXPECT_THROW(ReadTileHeader(TileHeaderPath("/"), h), FileError);
}

// What a drop on a window stands for.
TEST(TileHeader, TileDirectoryOfAHandedOverPath) {
  TempDir tmp;
  const std::string dir = tmp / "LUX30";
  std::filesystem::create_directory(dir);
  for (const char* file : {"LUX30.hdr", "LUX30.DEM", "OTHER.hdr", "LUX30.txt"}) WriteFile(dir + "/" + file, "");
  EXPECT_EQ(TileDirectoryOf(dir), dir);                    // the directory
  EXPECT_EQ(TileDirectoryOf(tmp.Path().string()), tmp.Path().string());  // any directory, a set's too
  EXPECT_EQ(TileDirectoryOf(dir + "/LUX30.hdr"), dir);     // its header
  EXPECT_EQ(TileDirectoryOf(dir + "/LUX30.DEM"), dir);     // its samples, upper case
  EXPECT_EQ(TileDirectoryOf(dir + "/OTHER.hdr"), "");      // another tile's name
  EXPECT_EQ(TileDirectoryOf(dir + "/LUX30.txt"), "");      // not a tile's file
  // LUX30.DEM exists but LUX30.dem does not, so the match is against the files present, with their
  // case kept.
  EXPECT_EQ(TileDirectoryOf(dir + "/LUX30.dem"), "");      // not there
}

}  // namespace
}  // namespace orolith
