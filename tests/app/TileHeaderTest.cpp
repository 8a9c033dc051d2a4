/*
 * Checks DemTileHeader reading and tile path lookup. ScanTileHeader reads key and value lines into
 * a header it is given and throws an Error that names the file and the bad value. Fields read
 * before a refusal stay changed, and later ones are left alone. TileHeaderPath and TileFilePath
 * prefer lower-case extensions and fall back to upper case, and TileDirectoryOf maps a directory
 * or a tile's own file to its tile directory.
 */
#include "app/TileHeader.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

using test::TempDir;
using test::WriteFile;

// A complete header with CRLF line endings. Only seven of its values are checked below, and the
// refusal cases are built by editing its text.
const char* const kWorkedExample =
    "BYTEORDER      M\r\n"
    "LAYOUT       BIL\r\n"
    "NROWS         6000\r\n"
    "NCOLS         4800\r\n"
    "NBANDS        1\r\n"
    "NBITS         16\r\n"
    "BANDROWBYTES         9600\r\n"
    "TOTALROWBYTES        9600\r\n"
    "BANDGAPBYTES         0\r\n"
    "NODATA        -9999\r\n"
    "ULXMAP        -139.99583333333334\r\n"
    "ULYMAP        89.99583333333334\r\n"
    "XDIM          0.00833333333333\r\n"
    "YDIM          0.00833333333333\r\n";

// The text is read under the name "T.hdr" so that errors can be searched for that name. start lets
// a test preset fields, and the updated copy is returned.
DemTileHeader Scan(const std::string& text, DemTileHeader start = {}) {
  TextReader reader("T.hdr", text);
  ScanTileHeader(reader, start);
  return start;
}

TEST(TileHeader, WorkedExampleFindsEveryValue) {
  const DemTileHeader h = Scan(kWorkedExample);
  EXPECT_EQ(h.NumRow, 6000);
  EXPECT_EQ(h.NumCol, 4800);
  // The NODATA value is stored in BrackCode.
  EXPECT_EQ(h.BrackCode, -9999);
  EXPECT_EQ(h.UpperLeftLon, -139.99583333333334);
  EXPECT_EQ(h.UpperLeftLat, 89.99583333333334);
  EXPECT_EQ(h.StepLon, 0.00833333333333);
  EXPECT_EQ(h.StepLat, 0.00833333333333);
}

TEST(TileHeader, BundledTileFromItsDirectory) {
  // OROLITH_SAMPLES_DIR comes from the build. The tile's files are named after its directory, so
  // LUX30 holds LUX30.dem.
  const std::string dir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  EXPECT_EQ(h.NumRow, 90);
  EXPECT_EQ(h.NumCol, 95);
  EXPECT_EQ(h.BrackCode, -9999);
  EXPECT_EQ(h.UpperLeftLat, 50.1875);
  EXPECT_EQ(TileFilePath(dir), dir + "/LUX30.dem");
}

// Headers the scan refuses, and what the error must name.
TEST(TileHeader, RefusedHeaders) {
  const std::string text = kWorkedExample;
  // Replaces only the first occurrence. "6000" is first found in NROWS and "4800" in NCOLS, and a
  // miss would make find return npos.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    std::string text;
    const char* mentions;
  } cases[] = {
      {"lower-case key words", lower, "letter S"},
      {"colon after a key word", replace("NCOLS         4800", "NCOLS:        4800"), "\":\""},
      {"ends right after the last M", text.substr(0, text.rfind('M') + 1), "YDIM is 0"},
      {"NROWS beyond 16 bits", replace("6000", "40000"), "NROWS 40000"},
      {"NODATA beyond 16 bits", replace("-9999", "-40000"), "NODATA -40000"},
      {"NCOLS zero", replace("4800", "0"), "NCOLS 0"},
      {"NROWS negative", replace("6000", "-5"), "NROWS -5"},
      {"XDIM zero", replace("XDIM          0.00833333333333", "XDIM 0.0"), "XDIM is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Scan(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // Every refusal must name both the file and the fragment given for its case.
      EXPECT_NE(std::string(e.what()).find("T.hdr"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// NROWS comes before NCOLS in the text and NODATA after it. So the scan has stored 6000 when the
// 40000 in NCOLS is refused, and never reaches BrackCode or StepLon.
TEST(TileHeader, FieldsReadBeforeARefusalKeepTheirNewValues) {
  DemTileHeader h;
  h.NumRow = 1;
  h.NumCol = 2;
  h.BrackCode = 3;
  h.StepLon = 7;
  std::string text = kWorkedExample;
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
  // The tile directory and its files are created under a TempDir.
  std::filesystem::create_directory(dir);
  // Neither exists: the lower-case name is the one reported.
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.hdr");
  WriteFile(dir + "/N30W100.HDR", kWorkedExample);
  WriteFile(dir + "/N30W100.DEM", "");
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.HDR");
  EXPECT_EQ(TileFilePath(dir), dir + "/N30W100.DEM");
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  EXPECT_EQ(h.NumCol, 4800);
  // Both exist: lower case first.
  WriteFile(dir + "/N30W100.hdr", "");
  EXPECT_EQ(TileHeaderPath(dir), dir + "/N30W100.hdr");
  // "/" has no tile name, so its header path cannot be read and gives a FileError.
  EXPECT_EQ(TileName("/"), "");
  EXPECT_THROW(ReadTileHeader(TileHeaderPath("/"), h), FileError);
}

// What a drop on a window stands for.
TEST(TileHeader, TileDirectoryOfAHandedOverPath) {
  // Only the directory, a tile directory's own header, or its existing sample file maps to the
  // tile directory. Any other file gives an empty string.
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
  // Only LUX30.DEM was written, so the lower-case name is not found.
  EXPECT_EQ(TileDirectoryOf(dir + "/LUX30.dem"), "");      // not there
}

}  // namespace
}  // namespace orolith
