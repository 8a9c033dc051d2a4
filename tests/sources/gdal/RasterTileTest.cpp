// Raster files read as tiles through GDAL: where their samples lie, what
// is refused and why, files read in place inside zip archives, and the
// bound on the files held open.
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/Errors.h"
#include "sources/Sources.h"
#include "sources/TileSetReader.h"
#include "sources/gdal/GdalRasters.h"
#include "tests/sources/gdal/RasterTestFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TestRaster;
using test::TempDir;

// Every test here runs after UseGdalRasters(), which is called anew before each one.
class RasterTile : public ::testing::Test {
 protected:
  void SetUp() override { UseGdalRasters(); }
};

// Opens a reader over a block covering every row and column of the set's box and reads it in one
// call. The expectations are EXPECT, not ASSERT, so the heights are returned even when opening
// failed; an empty result from Close means it reported no problems.
HeightBlock ReadWhole(const std::shared_ptr<const TileSet>& set) {
  TileSetReader reader(set);
  const SampleBlock all{0, 0, set->Box().NumRow, set->Box().NumCol, 1, 1};
  EXPECT_TRUE(reader.Open(all)) << reader.OpenFailure();
  HeightBlock heights;
  reader.Read(all, heights);
  EXPECT_TRUE(reader.Close().empty());
  return heights;
}

// Area and point files alike put every sample where the file says it lies,
// with the heights and no-data they hold.
TEST_F(RasterTile, EverySampleAtItsPosition) {
  // One layout per case, with the height type and the notes the loaded set is expected to report.
  struct Case {
    const char* name;
    TestRaster layout;
    HeightType heights;
    std::vector<std::string> notes;
  } cases[] = {
      {"area, Float32",
       TestRaster(3, 5, 50.5, 6.25, 0.5, 0.25).WithNoData(-9999),
       HeightType::Float32,
       {}},
      {"point, Int16",
       TestRaster(4, 3, -10, 170, 1.0 / 1200, 1.0 / 1200).WithType("Int16").WithNoData(-32768).AsPoints(),
       HeightType::Int16,
       {}},
      {"no coordinate system, Float64",
       TestRaster(2, 2, 0.125, -0.125).WithType("Float64").WithCrs(""),
       HeightType::Float32,
       {"No coordinate system: taken as WGS 84"}},
      {"WGS 84 with a vertical datum",
       TestRaster(2, 3, 1, 2, 0.5, 0.5).WithType("UInt16").WithCrs("EPSG:4326+3855").WithNoData(0),
       HeightType::Float32,
       {}},
  };
  // Each case gets its own temporary directory, so no file is shared between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp / "tile.tif";
    // Heights with decimals where the type holds them; no-data at (1, 1).
    auto height = [&](int r, int k) {
      // The sample at row 1, column 1 is no-data only in layouts that declare a no-data value.
      if (r == 1 && k == 1 && c.layout.NoData) return *c.layout.NoData;
      // Integer types get whole numbers, e.g. (1, 2) gives 103; the others get decimals, e.g. (1,
      // 2) gives 102.75. The +1 keeps (0, 0) off 0, the UInt16 case's no-data value.
      return c.heights == HeightType::Int16 || c.layout.Type == "UInt16" ? 100.0 * r + k + 1 : 100.25 * r + k + 0.5;
    };
    test::WriteRaster(path, c.layout, height);
    const std::shared_ptr<const TileSet> set = LoadSource(path);
    EXPECT_EQ(set->Directory(), path);
    EXPECT_EQ(set->Heights(), c.heights);
    EXPECT_EQ(set->Notes(), c.notes);
    const DemTileHeader& box = set->Box();
    EXPECT_EQ(box.NumRow, c.layout.Rows);
    EXPECT_EQ(box.NumCol, c.layout.Cols);
    // The box's corner must be the first sample's position, North and West, for area and point
    // files alike.
    EXPECT_NEAR(box.UpperLeftLat, c.layout.North, 1e-12);
    EXPECT_NEAR(box.UpperLeftLon, c.layout.West, 1e-12);
    EXPECT_DOUBLE_EQ(box.StepLat, c.layout.StepLat);
    EXPECT_DOUBLE_EQ(box.StepLon, c.layout.StepLon);
    const HeightBlock heights = ReadWhole(set);
    for (int r = 0; r < c.layout.Rows; ++r)
      for (int k = 0; k < c.layout.Cols; ++k) {
        // Heights come back row-major, like the buffer WriteRaster wrote.
        const double z = heights.At(static_cast<std::size_t>(r * c.layout.Cols + k));
        // No-data samples read back as NaN.
        if (r == 1 && k == 1 && c.layout.NoData)
          EXPECT_TRUE(std::isnan(z)) << r << " " << k;
        else
          EXPECT_EQ(z, static_cast<float>(height(r, k))) << r << " " << k;
      }
  }
}

// A tiled file read a few rows at a time, as conversions read it: north to
// south, back up, and after a jump. The rows the reads have passed are let
// go on the way; every read still gives the file's own heights.
TEST_F(RasterTile, RowsReadInEveryOrderAreTheFiles) {
  TempDir tmp;
  const std::string path = tmp / "tiled.tif";
  // 70 by 40 samples in 16 by 16 deflated blocks, so reads of three rows keep crossing block
  // boundaries.
  const TestRaster layout = TestRaster(70, 40, 50, 6, 0.01, 0.01)
                                .WithOptions({"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE"});
  // Each sample's height is unique and exact in float, e.g. (2, 3) gives 1083.5.
  auto height = [](int r, int k) { return 1000.5 + 40.0 * r + k; };
  test::WriteRaster(path, layout, height);
  const std::shared_ptr<const TileSet> set = LoadSource(path);
  TileSetReader reader(set);
  const SampleBlock all{0, 0, layout.Rows, layout.Cols, 1, 1};
  ASSERT_TRUE(reader.Open(all)) << reader.OpenFailure();
  std::vector<int> firsts;
  // Downward: first rows 0, 3, ..., 66, the last start that still leaves three rows.
  for (int r = 0; r + 3 <= layout.Rows; r += 3) firsts.push_back(r);   // down
  // Upward from 67 in steps of 5: 67, 62, ..., 2.
  for (int r = layout.Rows - 3; r >= 0; r -= 5) firsts.push_back(r);   // up
  for (int r : {40, 2, 60, 17}) firsts.push_back(r);                   // jumps
  int wrong = 0;
  for (const int first : firsts) {
    HeightBlock rows;
    // Three rows from first and 30 columns from column 5, i.e. columns 5 through 34.
    reader.Read({first, 5, 3, 30, 1, 1}, rows);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 30; ++k)
        if (rows.At(static_cast<std::size_t>(i * 30 + k)) != static_cast<float>(height(first + i, 5 + k)) &&
            ++wrong <= 3)
          ADD_FAILURE() << "row " << first + i << ", column " << 5 + k;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(reader.Close().empty());
}

// The point file really is one: read with its corner taken as written, it
// places its first sample on the corner, half a pixel off the area reading.
TEST_F(RasterTile, APointFileStoresItsSamplesAsPoints) {
  TempDir tmp;
  const std::string path = tmp / "point.tif";
  test::WriteRaster(path,
                    TestRaster(2, 2, 50, 6, 0.5, 0.5).WithType("Int16").AsPoints(),
                    [](int, int) { return 1.0; });
  // With GTIFF_POINT_GEO_IGNORE set to TRUE, GDAL reports a point file's tie point as stored,
  // without the half-pixel shift. It is thread-local and cleared again below, so later opens on
  // this thread are unaffected.
  CPLSetThreadLocalConfigOption("GTIFF_POINT_GEO_IGNORE", "TRUE");
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  double gt[6];
  GDALGetGeoTransform(ds, gt);
  GDALClose(ds);
  CPLSetThreadLocalConfigOption("GTIFF_POINT_GEO_IGNORE", nullptr);
  // WriteRaster handed GDAL the corner 5.75, 50.25, yet the stored tie point is 6, 50: the first
  // sample itself.
  EXPECT_DOUBLE_EQ(gt[0], 6);
  EXPECT_DOUBLE_EQ(gt[3], 50);
  // The loader places the first sample at the same longitude the raw tie point gives.
  EXPECT_NEAR(LoadSource(path)->Box().UpperLeftLon, 6, 1e-12);
}

// Every case must make LoadSource throw an Error whose message names both the file's path and the
// problem.
TEST_F(RasterTile, RefusedNamingTheFileAndWhatItIs) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string problem;
  } cases[] = {
      {"projected",
       [](const std::string& p) {
         // North and West here are coordinates of the projected system, with 30-unit steps.
         test::WriteRaster(p, TestRaster(2, 2, 5e6, 3e5, 30, 30).WithCrs("EPSG:32632"), [](int, int) { return 1.0; });
       },
       "its coordinate system is WGS 84 / UTM zone 32N, not latitude and longitude on WGS 84"},
      {"another datum",
       [](const std::string& p) { test::WriteRaster(p, TestRaster().WithCrs("EPSG:4258"), [](int, int) { return 1.0; }); },
       "its coordinate system is ETRS89"},
      {"rotated",
       [](const std::string& p) {
         // The third and fifth terms, the rotation terms, are non-zero.
         test::WriteRaster(p, TestRaster().WithTransform({6, 0.5, 0.1, 50, 0.1, -0.5}), [](int, int) { return 1.0; });
       },
       "its grid is rotated"},
      {"south-up",
       [](const std::string& p) {
         // A positive pixel height makes rows run north from the origin.
         test::WriteRaster(p, TestRaster().WithTransform({6, 0.5, 0, 48, 0, 0.5}), [](int, int) { return 1.0; });
       },
       "it is south-up"},
      {"three bands",
       [](const std::string& p) {
         test::WriteRaster(p, TestRaster().WithBands(3), [](int, int) { return 1.0; });
       },
       "holds 3 bands; a tile is one band of heights"},
      {"not a raster", [](const std::string& p) { test::WriteFile(p, "hello\n"); }, "Can not open "},
      {"a virtual raster pointing at another file",
       [](const std::string& p) {
         // The VRT names a separate valid GeoTIFF beside it; the VRT file itself must still be
         // refused as unopenable.
         const std::string other = p + ".real.tif";
         test::WriteRaster(other, TestRaster(), [](int, int) { return 1.0; });
         test::WriteFile(p, "<VRTDataset rasterXSize=\"4\" rasterYSize=\"4\"><VRTRasterBand dataType=\"Float32\" "
                            "band=\"1\"><SimpleSource><SourceFilename>" + other +
                            "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>");
       },
       "Can not open "},
      {"empty", [](const std::string& p) { test::WriteFile(p, ""); }, "Can not open "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string path = tmp / "tile.tif";
    c.make(path);
    try {
      LoadSource(path);
      // Reached only when LoadSource returned instead of throwing.
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
    // In a set the same file refuses the whole set.
    const std::string set = tmp / "SET";
    fs::create_directories(set);
    fs::copy_file(path, set + "/tile.tif");
    EXPECT_THROW(DiscoverTileSet(set), Error);
  }
}

// Zipped SRTM and ALOS tiles are read inside their archives; nothing is
// unpacked beside them.
TEST_F(RasterTile, ReadInPlaceFromZipArchives) {
  TempDir tmp;
  // An SRTM file with 1201 samples a side whose heights repeat every 100 rows and every 7 columns.
  bench::WriteSrtmFile(tmp / "N49E006.hgt", 1201, [](int r, int k) { return r % 100 + k % 7; });
  TestRaster alosSpec(3, 3, 50, 6, 1.0 / 3600, 1.0 / 3600);
  // The DSM is built on a copy of alosSpec, so alosSpec stays untyped; the Byte mask below changes
  // alosSpec itself, since nothing uses it afterwards.
  test::WriteRaster(tmp / "dsm.tif", TestRaster(alosSpec).WithType("Int16").WithNoData(-9999),
                    [](int r, int k) { return 10.0 * r + k; });
  test::WriteRaster(tmp / "msk.tif", alosSpec.WithType("Byte"), [](int, int) { return 0.0; });
  const std::string zips = tmp / "ZIPS";
  fs::create_directories(zips);
  test::WriteZip(zips + "/N49E006.SRTMGL1.hgt.zip", {{"N49E006.hgt", test::ReadFile(tmp / "N49E006.hgt")}});
  // The DSM archive also holds a header and an all-zero mask, under a folder, beside the DSM.
  test::WriteZip(zips + "/ALPSMLC30_N049E006_DSM.zip",
                 {{"N049E006/ALPSMLC30_N049E006_HDR.txt", "header"},
                  {"N049E006/ALPSMLC30_N049E006_MSK.tif", test::ReadFile(tmp / "msk.tif")},
                  {"N049E006/ALPSMLC30_N049E006_DSM.tif", test::ReadFile(tmp / "dsm.tif")}});
  test::WriteZip(zips + "/readme.zip", {{"readme.txt", "nothing"}});
  test::WriteZip(zips + "/two.zip", {{"a.tif", test::ReadFile(tmp / "dsm.tif")}, {"b.tif", test::ReadFile(tmp / "dsm.tif")}});
  // The directory's entries are counted before any loading and again at the end, to show nothing
  // was unpacked beside the archives.
  const std::size_t files = std::distance(fs::directory_iterator(zips), fs::directory_iterator());

  const std::shared_ptr<const TileSet> srtm = LoadSource(zips + "/N49E006.SRTMGL1.hgt.zip");
  EXPECT_EQ(srtm->Box().NumRow, 1201);
  EXPECT_NEAR(srtm->Box().UpperLeftLat, 50, 1e-12);
  EXPECT_NEAR(srtm->Box().UpperLeftLon, 6, 1e-12);
  EXPECT_EQ(srtm->Heights(), HeightType::Int16);
  {
    TileSetReader reader(srtm);
    std::int16_t z = 0;
    // One sample, row 500 and column 333, read straight into an int16; the expectation works out
    // to 1 + 5 = 6.
    reader.Read({500, 333, 1, 1, 1, 1}, &z);
    EXPECT_EQ(z, 501 % 100 + 334 % 7);
  }
  const HeightBlock alos = ReadWhole(LoadSource(zips + "/ALPSMLC30_N049E006_DSM.zip"));
  ASSERT_EQ(alos.Size(), 9u);
  // Index 5 is row 1, column 2, height 10 * 1 + 2 = 12, while the mask holds 0 everywhere.
  EXPECT_EQ(alos.At(5), 12);  // the DSM's, not the mask's

  struct Refusal {
    std::string zip, problem;
  } refusals[] = {
      {"readme.zip", "the archive holds no raster"},
      {"two.zip", "the archive holds several rasters (a.tif, b.tif), none named after it"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.zip);
    try {
      LoadSource(zips + "/" + r.zip);
      ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
      // The message must hold the archive's path, a colon and the problem, in that order.
      EXPECT_NE(std::string(e.what()).find(zips + "/" + r.zip + ": " + r.problem), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(zips), fs::directory_iterator()), static_cast<long>(files));
}

// The descriptors open on files under dir.
int OpenFilesUnder(const std::string& dir) {
  // Counts entries of /proc/self/fd whose link target starts with dir (rfind at 0 is a prefix
  // test). Links that cannot be read, such as descriptors closed mid-walk, are skipped through the
  // error code instead of throwing.
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind(dir, 0) == 0) ++n;
  }
  return n;
}

// However many tiles a read crosses, no more than a bounded number of their
// files stay open.
TEST_F(RasterTile, ABoundedNumberOfFilesOpen) {
  TempDir tmp;
  const std::string set = tmp / "ROW";
  fs::create_directories(set);
  // 40 tiles of 2 by 2 samples at half-degree steps, each one degree east of the last, so they lie
  // side by side in one row.
  const int tiles = 40;
  for (int i = 0; i < tiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "T%02d.tif", i);
    // Every sample of tile i has height i, and names T00 to T39 sort in west-to-east order.
    test::WriteRaster(set + "/" + name, TestRaster(2, 2, 10, 5.0 + i, 0.5, 0.5), [i](int, int) { return i; });
  }
  const std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Box().NumCol, 2 * tiles);
  TileSetReader reader(s);
  HeightBlock row;
  // A single read over both rows and all 80 columns crosses all 40 tiles.
  reader.Read({0, 0, 2, 2 * tiles, 1, 1}, row);
  // Column 2i is tile i's first column.
  for (int i = 0; i < tiles; ++i) EXPECT_EQ(row.At(static_cast<std::size_t>(2 * i)), i);
  const int open = OpenFilesUnder(set);
  // Some tile files stay open after the read, but no more than kMaxOpenTiles.
  EXPECT_GT(open, 0);
  EXPECT_LE(open, static_cast<int>(SetMemberReader::kMaxOpenTiles));
  (void)reader.Close();
  // Closing the reader releases every tile file under the set.
  EXPECT_EQ(OpenFilesUnder(set), 0);
}

}  // namespace
}  // namespace orolith
