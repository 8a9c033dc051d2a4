// The window written through GDAL and read back by GDAL's own readers:
// heights, no-data, coordinate system and every sample's position; and the
// ways a write can fail, each leaving earlier files exactly as they were.
#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/gdal/RasterSink.h"
#include "grid/GSGridTypes.h"
#include "platform/Errors.h"
#include "tests/support/AsNobody.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const std::string kLux = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";

// Lists the directory's entries by file name, sorted so that they compare equal to an alphabetical
// list. The tests use it to show that a write left no stray or temporary file beside the output.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

DemTileHeader HeaderOf(const std::string& tile) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(tile), h);
  return h;
}

// The tile's heights, read here byte by byte: sample(r, k), 1-based.
struct TileHeights {
  // Loads the whole sample file into bytes and keeps only the header's column count, which is all
  // the index below needs.
  explicit TileHeights(const std::string& tile) : bytes(ReadFile(TileSamplePath(tile))), cols(HeaderOf(tile).NumCol) {}
  int operator()(int r, int k) const {
    // Each sample takes two bytes, and rows follow one another. For r = 2 and k = 3 on a 95-column
    // tile, the sample starts at byte 2 * (95 + 2) = 194.
    const std::size_t at = 2 * (static_cast<std::size_t>(r - 1) * cols + static_cast<std::size_t>(k - 1));
    const auto high = static_cast<std::uint8_t>(bytes[at]), low = static_cast<std::uint8_t>(bytes[at + 1]);
    // The first byte is the high one. Casting the 16-bit pattern to int16_t gives negative heights
    // back, so a no-data sample compares equal to BrackCode.
    return static_cast<std::int16_t>(high << 8 | low);
  }
  std::string bytes;
  int cols;
};

// Rows 11..70 and columns 6..80 of the tile: edges on those samples' positions.
ConversionRequest InnerWindow(const DemTileHeader& h) {
  Edges<float> edges;
  // The south and east edges sit on the first row and column left out (71 and 81). The plan
  // therefore takes 60 rows and 75 columns, as the format test asserts.
  edges.North = static_cast<float>(RowLatitude(h, 11));
  edges.South = static_cast<float>(RowLatitude(h, 71));
  edges.West = static_cast<float>(ColumnLongitude(h, 6));
  edges.East = static_cast<float>(ColumnLongitude(h, 81));
  return {TileSet::SingleTile(h, TileSamplePath(kLux)), edges, std::nullopt, {}};
}

// Takes the whole tile by its own edges. samples lets a test point at a generated, copied, missing
// or truncated sample file while keeping the LUX30 header.
ConversionRequest WholeTile(const DemTileHeader& h, const std::string& samples = TileSamplePath(kLux)) {
  return {TileSet::SingleTile(h, samples), EdgesForTile(h).Values(), std::nullopt, {}};
}

// The conversion of window into a raster as request asks.
ConversionOutcome WriteRaster(const RasterExportRequest& request, const ConversionRequest& window,
                              ProgressBar* progress, const std::atomic<bool>& stop) {
  // The outcome carries the result and any errors, which the tests compare word for word.
  RasterSink sink(request);
  return RunConversion(window, sink, progress, stop);
}

// Records the largest position the bar reached. A test can then show the write went all the way to
// the last row, even though the bar is hidden again afterwards.
struct SeenProgress : ProgressBar {
  int highest = -1;
  void Changed() override { highest = std::max(highest, Position()); }
};

using Dataset = std::unique_ptr<GDALDataset, void (*)(GDALDataset*)>;
// The deleter closes the dataset. Because each Dataset is declared after its TempDir, the file is
// closed before the directory goes.
Dataset Open(const std::string& path) {
  GDALAllRegister();
  return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY),
                 [](GDALDataset* d) { GDALClose(d); });
}

// Describes one writable format: what the sink is asked for and what GDAL reports when it reads
// the result back. files lists every name expected in the directory afterwards, in the order Names
// returns them.
struct FormatCase {
  const char* driver;
  const char* file;
  const char* readBy;       // the driver GDAL reads it with
  GDALDataType readAs;      // the band type GDAL reads
  double noData;
  bool holdsCrs;
  std::vector<std::string> files;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.driver; }

class RasterFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RasterFormats, WindowReadsBackWithEveryHeightOnItsSample) {
  const FormatCase& c = GetParam();
  TempDir tmp;
  const DemTileHeader h = HeaderOf(kLux);
  const ConversionRequest window = InnerWindow(h);
  const ConversionPlan plan = PlanConversion(window);
  // The plan must cut exactly rows 11..70 and columns 6..80, or the comparisons below would index
  // the wrong samples.
  ASSERT_EQ(plan.Cut.Selection.FirstRow, 11);
  ASSERT_EQ(plan.Cut.Selection.FirstCol, 6);
  ASSERT_EQ(plan.Grid.RowCount(), 60);
  ASSERT_EQ(plan.Grid.ColCount(), 75);
  const std::string out = tmp / c.file;
  SeenProgress progress;
  std::atomic<bool> stop{false};
  const ConversionOutcome outcome = WriteRaster({out, c.driver, {}}, window, &progress, stop);
  ASSERT_EQ(outcome.Result, ConversionResult::Written) << (outcome.Errors.empty() ? "" : outcome.Errors.front());
  EXPECT_TRUE(outcome.Errors.empty());
  // The bar takes one step per row. 60 rows give a maximum and a highest position of 60, and the
  // bar is hidden once writing ends.
  EXPECT_EQ(progress.Max(), 60);
  EXPECT_EQ(progress.highest, 60);
  EXPECT_FALSE(progress.Visible());
  EXPECT_EQ(Names(tmp.Path()), c.files);

  Dataset d = Open(out);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->GetDriver()->GetDescription(), c.readBy);
  ASSERT_EQ(d->GetRasterXSize(), 75);
  ASSERT_EQ(d->GetRasterYSize(), 60);
  ASSERT_EQ(d->GetRasterCount(), 1);
  GDALRasterBand* band = d->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), c.readAs) << GDALGetDataTypeName(band->GetRasterDataType());
  int hasNoData = 0;
  const double noData = band->GetNoDataValue(&hasNoData);
  EXPECT_TRUE(hasNoData);
  EXPECT_EQ(noData, c.noData);

  const OGRSpatialReference* crs = d->GetSpatialRef();
  if (c.holdsCrs) {
    ASSERT_NE(crs, nullptr);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    // Equality with WGS 84 regardless of axis order, since a driver may list latitude or longitude
    // first. The axis check below then pins the order of the data.
    const char* const sameBut[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                   "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    EXPECT_TRUE(crs->IsSame(&wgs84, sameBut)) << crs->GetName();
    // The file's first axis, whichever order its coordinate system lists
    // them in, is the longitude.
    OGRAxisOrientation first = OAO_Other;
    // The mapping is 1-based and tells which CRS axis holds the data's first coordinate.
    // Subtracting one turns it into the index GetAxis takes.
    crs->GetAxis(nullptr, crs->GetDataAxisToSRSAxisMapping().at(0) - 1, &first);
    EXPECT_EQ(first, OAO_East);
  }

  double gt[6];
  ASSERT_EQ(d->GetGeoTransform(gt), CE_None);
  std::vector<double> heights(75 * 60);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 75, 60, heights.data(), 75, 60, GDT_Float64, 0, 0), CE_None);
  const TileHeights tile(kLux);
  int noDataSeen = 0;
  for (int i = 0; i < 60; ++i) {
    for (int j = 0; j < 75; ++j) {
      const int r = 11 + i, k = 6 + j;
      // Pixel centres through the full affine transform, rotation terms included: pixel (i, j)
      // sits at offsets j + 0.5 and i + 0.5.
      const double lon = gt[0] + (j + 0.5) * gt[1] + (i + 0.5) * gt[2];
      const double lat = gt[3] + (j + 0.5) * gt[4] + (i + 0.5) * gt[5];
      ASSERT_NEAR(lon, ColumnLongitude(h, k), 1e-9) << "row " << r << " column " << k;
      ASSERT_NEAR(lat, RowLatitude(h, r), 1e-9) << "row " << r << " column " << k;
      const int s = tile(r, k);
      // A no-data sample must come back as the format's own no-data value, and any other sample as
      // the tile's height exactly.
      const double expected = s == h.BrackCode ? c.noData : s;
      ASSERT_EQ(heights[static_cast<std::size_t>(i) * 75 + j], expected) << "row " << r << " column " << k;
      noDataSeen += s == h.BrackCode;
    }
  }
  EXPECT_GT(noDataSeen, 0);  // the window reaches beyond the country's border
}

// The last argument names each instance after its driver. Two cases share the GTiff reader,
// because a COG is read back as a GeoTIFF.
INSTANTIATE_TEST_SUITE_P(
    Formats, RasterFormats,
    ::testing::Values(FormatCase{"GTiff", "w.tif", "GTiff", GDT_Int16, -9999, true, {"w.tif"}},
                      FormatCase{"COG", "w.tif", "GTiff", GDT_Int16, -9999, true, {"w.tif"}},
                      // Text without a type: GDAL reads integers as 32-bit.
                      FormatCase{"AAIGrid", "w.asc", "AAIGrid", GDT_Int32, -9999, true, {"w.asc", "w.prj"}},
                      // Doubles in the file; no coordinate system in the format,
                      // so GDAL keeps it beside.
                      FormatCase{"GS7BG", "w.grd", "GS7BG", GDT_Float64, GridBlankStored, false,
                                 {"w.grd", "w.grd.aux.xml"}},
                      FormatCase{"netCDF", "w.nc", "netCDF", GDT_Int16, -9999, true, {"w.nc"}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.driver); });

// What readers other than GDAL go by: the coordinate variables, one
// position for each row (stored south to north) and each column.
TEST(RasterExport, NetCdfCoordinatesAreTheSamplePositions) {
  TempDir tmp;
  const DemTileHeader h = HeaderOf(kLux);
  const std::string out = tmp / "w.nc";
  std::atomic<bool> stop{false};
  ASSERT_EQ(WriteRaster({out, "netCDF", {}}, InnerWindow(h), nullptr, stop).Result, ConversionResult::Written);
  // Reads one coordinate variable of the netCDF file as a one-row raster, through GDAL's
  // NETCDF:file:variable name. On failure the vector comes back empty, so the size checks below
  // fail.
  auto values = [&](const char* variable) {
    Dataset d = Open("NETCDF:" + out + ":" + variable);
    std::vector<double> v;
    if (!d) return v;
    v.resize(static_cast<std::size_t>(d->GetRasterXSize()));
    if (d->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, d->GetRasterXSize(), 1, v.data(), d->GetRasterXSize(), 1,
                                      GDT_Float64, 0, 0) != CE_None)
      v.clear();
    return v;
  };
  const std::vector<double> lat = values("lat"), lon = values("lon");
  ASSERT_EQ(lat.size(), 60u);
  ASSERT_EQ(lon.size(), 75u);
  // lat runs south to north, so index 59 - i holds row 11 + i, and lat[0] is row 70, the window's
  // southern row.
  for (int i = 0; i < 60; ++i) EXPECT_NEAR(lat[59 - i], RowLatitude(h, 11 + i), 1e-9) << i;
  for (int j = 0; j < 75; ++j) EXPECT_NEAR(lon[j], ColumnLongitude(h, 6 + j), 1e-9) << j;
}

// Takes the key from the IMAGE_STRUCTURE domain, where GDAL reports compression, predictor and
// layout. The result is empty when the driver sets no value.
std::string Item(GDALDataset& d, const char* key) {
  const char* value = d.GetMetadataItem(key, "IMAGE_STRUCTURE");
  return value ? value : "";
}

// A grid of floats that counts how often each of its rows is read.
class CountingGrid final : public GridReader {
 public:
  // One counter per row, indexed by the row's absolute number, so every read must lie within
  // 0..rows-1.
  CountingGrid(std::int64_t rows, std::int64_t cols) : reads(static_cast<std::size_t>(rows)) {
    geometry_.Type = HeightType::Float32;
    geometry_.NoData = -9999;
    // The north-west corner is at 50 N, 6 E, with steps of 0.001 degrees and rows going south.
    geometry_.Rows = {50, -0.001, 1, 1, rows};
    geometry_.Cols = {6, 0.001, 1, 1, cols};
  }
  const GridGeometry& Geometry() const override { return geometry_; }
  void Read(RowSpan rows, HeightBlock& out) override {
    out.Resize(HeightType::Float32, rows.Count, geometry_.ColCount());
    for (std::int64_t r = 0; r < rows.Count; ++r) {
      // The counter rises once per row per call, so a second pass over a row leaves its counter at
      // 2.
      ++reads[static_cast<std::size_t>(rows.First + r)];
      for (std::int64_t k = 0; k < geometry_.ColCount(); ++k)
        out.Float32Row(r)[k] = static_cast<float>(Height(rows.First + r, k));
    }
  }
  // Depends on both row and column, repeating every 64 columns, so a misplaced block or column
  // group reads back as a different height. Each value is a multiple of 0.25 and exact as a float.
  static double Height(std::int64_t r, std::int64_t k) { return 100 + 0.5 * r + 0.25 * (k % 64); }

  std::vector<int> reads;

 private:
  GridGeometry geometry_;
};

// A window so wide that a row of its GeoTIFF's blocks takes more than GDAL
// copies at once by default (a quarter of the block cache) is still read
// once: GDAL would otherwise copy it a group of block columns at a time,
// reading every row again for each group.
TEST(RasterExport, WideGridIsReadOnceIntoItsTiledFile) {
  TempDir tmp;
  const std::string out = tmp / "wide.tif";
  // 5000 columns × 256 rows × 4 bytes = 5,120,000 bytes for one row of blocks.
  CountingGrid grid(300, 5000);  // a row of 256-row blocks: 5.1 MB of floats
  RasterSink sink({out, "GTiff", {}});
  const std::atomic<bool> stop{false};
  ConversionProgress progress(nullptr, stop);
  sink.Write(grid, progress);
  // Least and most both equal to 1 means no row was skipped or read twice.
  const auto [least, most] = std::minmax_element(grid.reads.begin(), grid.reads.end());
  EXPECT_EQ(*least, 1);
  EXPECT_EQ(*most, 1);
  const GDALDatasetUniquePtr written(GDALDataset::Open(out.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  ASSERT_TRUE(written);
  // The first pixel, the last pixel, and one in the second row of blocks (row 257) at a late
  // column show the values landed in the right blocks.
  for (const auto& [r, k] : {std::pair{0, 0}, std::pair{299, 4999}, std::pair{257, 4100}}) {
    float z = 0;
    ASSERT_EQ(written->GetRasterBand(1)->RasterIO(GF_Read, k, r, 1, 1, &z, 1, 1, GDT_Float32, 0, 0, nullptr), CE_None);
    EXPECT_EQ(z, static_cast<float>(CountingGrid::Height(r, k))) << r << " " << k;
  }
}

TEST(RasterExport, GeoTiffDefaultsCogOverviewsAndOptionsOverThem) {
  TempDir tmp;
  // A generated tile of 1100 by 1300 samples, large enough that the COG driver builds overviews.
  DemTileHeader header = bench::FullSizeTileHeader();
  header.NumRow = 1100;
  header.NumCol = 1300;
  const std::string tile = bench::WriteTile(tmp.Path().string(), "BIG", header, bench::GeneratedSample);
  const ConversionRequest plan = WholeTile(header, TileSamplePath(tile));
  std::atomic<bool> stop{false};
  auto write = [&](const std::string& out, const char* driver, std::vector<std::string> options) {
    const ConversionOutcome o = WriteRaster({out, driver, options}, plan, nullptr, stop);
    EXPECT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
    return Open(out);
  };

  Dataset tiff = write(tmp / "plain.tif", "GTiff", {});
  ASSERT_TRUE(tiff);
  int bx = 0, by = 0;
  tiff->GetRasterBand(1)->GetBlockSize(&bx, &by);
  // With no options, the GeoTIFF is tiled 256 by 256, compressed with DEFLATE and stored with
  // horizontal differencing (predictor 2).
  EXPECT_EQ(bx, 256);
  EXPECT_EQ(by, 256);
  EXPECT_EQ(Item(*tiff, "COMPRESSION"), "DEFLATE");
  EXPECT_EQ(Item(*tiff, "PREDICTOR"), "2");

  Dataset cog = write(tmp / "cloud.tif", "COG", {});
  ASSERT_TRUE(cog);
  EXPECT_EQ(Item(*cog, "LAYOUT"), "COG");
  EXPECT_EQ(Item(*cog, "COMPRESSION"), "DEFLATE");
  GDALRasterBand* band = cog->GetRasterBand(1);
  ASSERT_GT(band->GetOverviewCount(), 0);
  // The overviews keep the band's 16-bit integer type.
  EXPECT_EQ(band->GetOverview(0)->GetRasterDataType(), GDT_Int16);
  // Every height at full resolution, no-data included.
  std::vector<std::int16_t> row(1300);
  // Checks the first, middle and last rows, each against the generator that wrote the tile.
  for (int r : {1, 550, 1100}) {
    ASSERT_EQ(band->RasterIO(GF_Read, 0, r - 1, 1300, 1, row.data(), 1300, 1, GDT_Int16, 0, 0), CE_None);
    for (int k = 1; k <= 1300; ++k) ASSERT_EQ(row[k - 1], bench::GeneratedSample(r, k)) << r << " " << k;
  }

  // An option given replaces the default of its key, in any case; the
  // others stay.
  Dataset lzw = write(tmp / "lzw.tif", "GTiff", {"compress=LZW"});
  ASSERT_TRUE(lzw);
  // The lower-case key still replaces COMPRESSION, while the 256-pixel tiling stays.
  EXPECT_EQ(Item(*lzw, "COMPRESSION"), "LZW");
  lzw->GetRasterBand(1)->GetBlockSize(&bx, &by);
  EXPECT_EQ(bx, 256);
}

// A grid of rows x 500 heights from a row function, 0.01 degrees apart from
// 50 N, 6 E.
class SyntheticGrid : public GridReader {
 public:
  using Row = std::function<void(std::int64_t row, std::int16_t* samples)>;
  // Rows go south from 50 N and columns east from 6 E, 0.01 degrees apart, with -9999 as no-data.
  SyntheticGrid(int rows, int cols, Row row) : row_(std::move(row)) {
    geometry_.Rows = {50.0, -0.01, 1, 1, rows};
    geometry_.Cols = {6.0, 0.01, 1, 1, cols};
    geometry_.NoData = -9999;
  }
  const GridGeometry& Geometry() const override { return geometry_; }
  void Read(RowSpan rows, HeightBlock& out) override {
    out.Resize(HeightType::Int16, rows.Count, geometry_.ColCount());
    // The row function fills each int16 row, and the block marks -9999 as no-data.
    out.SetNoDataCode(-9999);
    for (std::int64_t r = 0; r < rows.Count; ++r) row_(rows.First + r, out.Int16Row(r));
  }

 private:
  GridGeometry geometry_;
  Row row_;
};

// The grid written as request asks, as a conversion writes it.
ConversionOutcome WriteGrid(const RasterExportRequest& request, GridReader& grid, ProgressBar* bar,
                            const std::atomic<bool>& stop) {
  // ConversionStopped becomes Stopped. Any other exception only adds its message and leaves Result
  // at its default, which the tests below expect to be Failed.
  ConversionOutcome o;
  try {
    ConversionProgress progress(bar, stop);
    // Show sets the bar's maximum to the grid's row count before the sink writes.
    progress.Show(static_cast<int>(grid.Geometry().RowCount()));
    RasterSink(request).Write(grid, progress);
    o.Result = ConversionResult::Written;
  } catch (const ConversionStopped&) {
    o.Result = ConversionResult::Stopped;
  } catch (const std::exception& e) {
    o.Errors.push_back(e.what());
  }
  return o;
}

TEST(RasterExport, StopAndFailingRowsLeaveTheEarlierFile) {
  TempDir tmp;
  const std::string out = tmp / "out.tif";
  WriteFile(out, "earlier");
  std::atomic<bool> stop{false};
  int asked = 0;
  // Builds a row function. At row 700 it either throws, like a read that fails, or raises stop,
  // which the sink sees at its next check.
  auto rows = [&](bool failing) {
    return [&, failing](std::int64_t row, std::int16_t* samples) {
      ++asked;
      if (row == 700) {
        if (failing) throw Error("Can not read the rows");
        stop = true;
      }
      // The heights are row + k, which stays within int16 for these grids: at most 5999 + 499.
      for (int k = 0; k < 500; ++k) samples[k] = static_cast<std::int16_t>(row + k);
    };
  };

  SeenProgress progress;
  // Rows are read a block of them at a time: enough blocks that a stop
  // in the first leaves some unread.
  SyntheticGrid stopping(6000, 500, rows(false));
  // 6000 rows, with stop raised at row 700. asked staying below 6000 shows the sink gave up before
  // reading every row.
  ConversionOutcome o = WriteGrid({out, "GTiff", {}}, stopping, &progress, stop);
  EXPECT_EQ(o.Result, ConversionResult::Stopped);
  EXPECT_TRUE(o.Errors.empty());
  EXPECT_LT(asked, 6000);  // it stopped on the way
  EXPECT_FALSE(progress.Visible());

  stop = false;
  SyntheticGrid failing(2000, 500, rows(true));
  o = WriteGrid({out, "AAIGrid", {}}, failing, nullptr, stop);
  EXPECT_EQ(o.Result, ConversionResult::Failed);
  EXPECT_EQ(o.Errors, std::vector<std::string>{"Can not read the rows"});

  // Neither the stopped GeoTIFF nor the failed ASCII grid replaced or added anything: only out.tif
  // remains, with its earlier contents.
  EXPECT_EQ(ReadFile(out), "earlier");
  EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.tif"});
}

TEST(RasterExport, RefusedRequestsWriteNothing) {
  struct Case {
    RasterExportRequest request;
    int cols;
    std::string why;
  };
  TempDir tmp;
  const std::string out = tmp / "out.tif";
  WriteFile(out, "earlier");
  // Each case must fail with one error that names the file and contains why: unknown driver,
  // read-only driver, option without '=', unknown key, and zero columns.
  const std::vector<Case> cases = {
      {{out, "NoSuchFormat", {}}, 500, "GDAL has no raster format NoSuchFormat"},
      {{out, "AIG", {}}, 500, "GDAL can not write AIG files"},  // a format GDAL only reads
      {{out, "GTiff", {"TILED"}}, 500, "A creation option is KEY=VALUE, not \"TILED\""},
      {{out, "GTiff", {"COMPRES=LZW"}}, 500, "COMPRES"},
      {{out, "GTiff", {}}, 0, "the window holds no sample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The row function fills exactly c.cols samples, the grid's width.
    SyntheticGrid grid(10, c.cols, [&](std::int64_t, std::int16_t* s) { std::fill(s, s + c.cols, 1); });
    std::atomic<bool> stop{false};
    const ConversionOutcome o = WriteGrid(c.request, grid, nullptr, stop);
    EXPECT_EQ(o.Result, ConversionResult::Failed);
    ASSERT_EQ(o.Errors.size(), 1u);
    EXPECT_TRUE(o.Errors[0].starts_with("Can not write " + out + ": ")) << o.Errors[0];
    EXPECT_NE(o.Errors[0].find(c.why), std::string::npos) << o.Errors[0];
    EXPECT_EQ(ReadFile(out), "earlier");
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"out.tif"});
  }
}

// Writes beyond the limit fail with EFBIG (the signal that would end the
// process is ignored) until the limit is lifted again.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // SIGXFSZ is ignored first, so a write over the limit returns EFBIG instead of ending the
    // process. Only the soft limit changes; the hard limit stays, so the destructor can raise the
    // soft limit back.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit, then the handler, undoing the constructor's steps in reverse order.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

TEST(RasterExport, FileSizeLimitStopsTheWriteAndEarlierFilesStay) {
  const DemTileHeader h = HeaderOf(kLux);
  const ConversionRequest plan = WholeTile(h);
  for (const char* driver : {"GTiff", "AAIGrid", "netCDF"}) {
    SCOPED_TRACE(driver);
    TempDir tmp;
    const std::string out = tmp / "lux.out";
    std::atomic<bool> stop{false};
    ASSERT_EQ(WriteRaster({out, driver, {}}, plan, nullptr, stop).Result, ConversionResult::Written);
    // The size of a complete write. Limits of 0, half the size and one byte short make the second
    // write fail at its start, in its middle and at its last byte.
    const auto size = static_cast<rlim_t>(fs::file_size(out));
    const std::vector<std::string> names = Names(tmp.Path());
    // Each file is overwritten with known text, so any change the failed write makes would show.
    for (const std::string& name : names) WriteFile(tmp / name, "earlier " + name);
    for (const rlim_t limit : {rlim_t{0}, size / 2, size - 1}) {
      SCOPED_TRACE(limit);
      ConversionOutcome o;
      {
        // The limit ends with this block, so the checks below run without it.
        FileSizeLimit limited(limit);
        o = WriteRaster({out, driver, {}}, plan, nullptr, stop);
      }
      EXPECT_EQ(o.Result, ConversionResult::Failed);
      ASSERT_EQ(o.Errors.size(), 1u);
      // The system's reason, however the format words it.
      EXPECT_EQ(o.Errors[0], "Can not write " + out + ": File too large");
      EXPECT_EQ(Names(tmp.Path()), names);
      for (const std::string& name : names) EXPECT_EQ(ReadFile(tmp / name), "earlier " + name);
    }
  }
}

TEST(RasterExport, UnwritableDirectoryLeavesTheEarlierFile) {
  TempDir tmp;
  // The temporary directory is opened to everyone, so that another user can enter it when the test
  // runs as root.
  ASSERT_EQ(::chmod(tmp.Path().c_str(), 0777), 0);
  const std::string dir = tmp / "locked";
  fs::create_directory(dir);
  const std::string out = dir + "/lux.tif";
  WriteFile(out, "earlier");
  ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
  // The directory becomes read-only: the existing file stays writable, but no new file can be
  // created beside it.
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const DemTileHeader h = HeaderOf(kLux);
  // Another user may not reach the checkout's samples.
  const std::string samples = test::ReadableCopy(TileSamplePath(kLux), tmp.Path());
  auto write = [&] {
    std::atomic<bool> stop{false};
    const ConversionOutcome o = WriteRaster({out, "GTiff", {}}, WholeTile(h, samples), nullptr, stop);
    std::string seen = o.Result == ConversionResult::Failed ? "failed" : "not failed";
    for (const std::string& e : o.Errors) seen += "\n" + e;
    return seen;
  };
  // Permissions hold for users, not for root.
  const std::optional<std::string> seen = ::geteuid() == 0 ? test::AsNobody(write) : write();
  if (!seen) GTEST_SKIP() << "cannot become another user here";
  // The message is about creating, not writing: the write fails where a file must be created in
  // the locked directory, and out keeps its contents.
  EXPECT_EQ(*seen, "failed\nCan not create " + out + ": Permission denied");
  EXPECT_EQ(ReadFile(out), "earlier");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"lux.tif"});
}

TEST(RasterConversion, SamplesThatCannotBeReadWriteNothing) {
  TempDir tmp;
  const DemTileHeader h = HeaderOf(kLux);
  const std::string out = tmp / "lux.tif";
  WriteFile(out, "earlier");
  const std::string shortFile = tmp / "short.dem";
  // A sample file of 1000 bytes, shorter than the 90 × 95 × 2 = 17100 bytes the header asks for.
  WriteFile(shortFile, ReadFile(TileSamplePath(kLux)).substr(0, 1000));
  struct Case {
    std::string samples;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {tmp / "missing.dem", "Can not open file"},
           {shortFile, "The sample file " + shortFile +
                           " is too short: it holds 1000 bytes, but 90 rows of 95 samples need 17100 bytes"}}) {
    std::atomic<bool> stop{false};
    const ConversionOutcome o = WriteRaster({out, "GTiff", {}}, WholeTile(h, c.samples), nullptr, stop);
    EXPECT_EQ(o.Result, ConversionResult::Failed);
    EXPECT_EQ(o.Errors, std::vector<std::string>{c.error});
  }
  EXPECT_EQ(ReadFile(out), "earlier");
  // Neither failed read touched lux.tif, and nothing was created beside the two files this test
  // wrote.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"lux.tif", "short.dem"}));
}

// A window across the border of two tiles of a set is one raster: every
// height the one its sample has in the tile the set was cut from, every
// pixel centred on that sample's position, no seam at the border.
TEST(RasterConversion, WindowAcrossTwoTilesOfASetReadsBackAsOne) {
  TempDir tmp;
  DemTileHeader big = bench::FullSizeTileHeader();
  big.NumRow = 20;
  big.NumCol = 30;
  // Heights encode row and column as 100 r + k, with -9999 where r + k is a multiple of 9. Any
  // misplaced sample or lost no-data across the cut therefore reads back wrong.
  auto height = [](int r, int k) { return (r + k) % 9 == 0 ? -9999 : 100 * r + k; };
  const std::string setDir = tmp / "SET";
  fs::create_directory(setDir);
  // The split at column 16 gives two tiles, columns 1..15 and 16..30.
  bench::WriteSplitTile(setDir, big, height, {}, {16});  // columns 1..15 and 16..30
  const std::shared_ptr<const TileSet> set = DiscoverTileSet(setDir);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Tiles().size(), 2u);
  // Rows 4..15 and columns 9..22 of the big tile, across the cut.
  const Edges<float> edges{static_cast<float>(RowLatitude(big, 4)), static_cast<float>(RowLatitude(big, 16)),
                         static_cast<float>(ColumnLongitude(big, 9)), static_cast<float>(ColumnLongitude(big, 23))};
  const ConversionRequest window{set, edges, std::nullopt, {}};
  const ConversionPlan plan = PlanConversion(window);
  ASSERT_EQ(plan.Grid.RowCount(), 12);
  ASSERT_EQ(plan.Grid.ColCount(), 14);
  const std::string out = tmp / "w.tif";
  std::atomic<bool> stop{false};
  const ConversionOutcome o = WriteRaster({out, "GTiff", {}}, window, nullptr, stop);
  ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());

  Dataset d = Open(out);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->GetRasterXSize(), 14);
  ASSERT_EQ(d->GetRasterYSize(), 12);
  double gt[6];
  ASSERT_EQ(d->GetGeoTransform(gt), CE_None);
  std::vector<double> heights(14 * 12);
  ASSERT_EQ(d->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 14, 12, heights.data(), 14, 12, GDT_Float64, 0, 0),
            CE_None);
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 14; ++j) {
      const int r = 4 + i, k = 9 + j;
      EXPECT_NEAR(gt[0] + (j + 0.5) * gt[1] + (i + 0.5) * gt[2], ColumnLongitude(big, k), 1e-9) << r << "," << k;
      EXPECT_NEAR(gt[3] + (j + 0.5) * gt[4] + (i + 0.5) * gt[5], RowLatitude(big, r), 1e-9) << r << "," << k;
      // The no-data cells are compared with -9999 as written, so the GeoTIFF must store the code
      // itself.
      EXPECT_EQ(heights[static_cast<std::size_t>(i) * 14 + j], height(r, k)) << r << "," << k;
    }
  }
}

TEST(RasterExport, FormatsByNameAndExtension) {
  struct Case {
    const char* path;
    const char* driver;
  };
  // The driver comes from the extension, in any case (LUX.TIFF). .grd and a name without extension
  // give no driver, and an extension on a directory does not count.
  for (const Case& c : std::vector<Case>{{"a/lux.tif", "GTiff"}, {"LUX.TIFF", "GTiff"}, {"lux.asc", "AAIGrid"},
                                         {"lux.nc", "netCDF"}, {"lux.grd", ""}, {"lux", ""}, {"dir.tif/lux", ""}})
    EXPECT_EQ(RasterDriverForPath(c.path), c.driver) << c.path;

  std::vector<std::string> names;
  for (const RasterDriverInfo& d : WritableRasterDrivers()) names.push_back(d.Name);
  // Every offered format must be among the writable drivers, while AIG, which GDAL only reads,
  // must not be.
  for (const RasterFormat& f : OfferedRasterFormats())
    EXPECT_NE(std::find(names.begin(), names.end(), f.Driver), names.end()) << f.Driver;
  EXPECT_EQ(std::find(names.begin(), names.end(), "AIG"), names.end());
}

}  // namespace
}  // namespace orolith
