// Conversions of sets of raster tiles, read back by GDAL: a set across the
// latitude where Copernicus's tiles change their spacing, written on the
// finest tiles' own lattice; floating-point heights in every output; and a
// damaged tile, which fails the conversion and keeps the earlier output.
#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/RasterSink.h"
#include "grid/GridFile.h"
#include "platform/Errors.h"
#include "sources/Sources.h"
#include "sources/gdal/GdalRasters.h"
#include "tests/sources/gdal/RasterTestFiles.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TestRaster;
using test::TempDir;

// Copernicus's layout at 12 samples a degree: a degree's tile 12 x 12
// south of 50 N and 12 x 8 north of it, the first sample's centre on the
// tile's north-west corner; heights with decimals that tell the tile and
// the sample.
double Height(int lat, int lon, int r, int k) { return 1000 * (lat - 48) + 100 * (lon - 5) + r + k / 64.0; }

std::string WriteFourTiles(const TempDir& tmp) {
  const std::string set = tmp / "SET";
  fs::create_directories(set);
  for (int lat : {49, 50})
    for (int lon : {6, 7}) {
      const int cols = lat >= 50 ? 8 : 12;
      const std::string name = set + "/T_N" + std::to_string(lat) + "_E00" + std::to_string(lon) + ".tif";
      test::WriteRaster(name,
                        TestRaster(12, cols, lat + 1.0, lon, 1.0 / 12, 1.0 / cols)
                            .WithOptions({"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE",
                                          "PREDICTOR=3"}),
                        [&](int r, int k) { return Height(lat, lon, r, k); });
    }
  return set;
}

class RasterSetConversion : public ::testing::Test {
 protected:
  void SetUp() override { UseGdalRasters(); }
};

ConversionOutcome Convert(const ConversionRequest& request, Sink& sink) {
  const std::atomic<bool> stop{false};
  return RunConversion(request, sink, nullptr, stop);
}

TEST_F(RasterSetConversion, AcrossFiftyNorthOnTheFinestTilesLattice) {
  TempDir tmp;
  const std::shared_ptr<const TileSet> set = LoadSource(WriteFourTiles(tmp));
  ASSERT_EQ(set->Notes(), std::vector<std::string>{"2 tiles resampled from 300\" x 450\""});
  const std::string out = tmp / "w.tif";
  RasterSink sink({out, "GTiff", {}});
  const ConversionOutcome o = Convert({set, {50.5f, 49.5f, 6.5f, 7.5f}, std::nullopt, {}}, sink);
  ASSERT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());

  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(out.c_str(), GA_ReadOnly));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->GetRasterXSize(), 12);
  EXPECT_EQ(ds->GetRasterYSize(), 12);
  GDALRasterBand* band = ds->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
  int hasNoData = 0;
  EXPECT_EQ(band->GetNoDataValue(&hasNoData), kFloatNoData);
  EXPECT_TRUE(hasNoData);
  double gt[6];
  ds->GetGeoTransform(gt);
  std::vector<float> z(144);
  ASSERT_EQ(band->RasterIO(GF_Read, 0, 0, 12, 12, z.data(), 12, 12, GDT_Float32, 0, 0), CE_None);
  GDALClose(ds);

  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
      // Every sample on the finest tiles' lattice: a twelfth of a degree.
      const double lat = gt[3] + (i + 0.5) * gt[5], lon = gt[0] + (j + 0.5) * gt[1];
      const double latSteps = lat * 12, lonSteps = lon * 12;
      EXPECT_NEAR(latSteps, std::round(latSteps), 1e-9 * 12);
      EXPECT_NEAR(lonSteps, std::round(lonSteps), 1e-9 * 12);
      const int tileLat = lat > 50 + 1e-9 ? 50 : 49;  // a tile's first row lies on its northern degree
      const int tileLon = static_cast<int>(std::floor(lon + 1e-9));
      const int r = static_cast<int>(std::lround((tileLat + 1 - lat) * 12));
      if (tileLat == 49) {
        EXPECT_EQ(z[i * 12 + j], static_cast<float>(Height(tileLat, tileLon, r, static_cast<int>(std::lround((lon - tileLon) * 12)))));
      } else {
        // The nearest of the 8 samples a degree.
        const int k = static_cast<int>(std::floor((lon - tileLon) * 8 + 0.5));
        EXPECT_EQ(z[i * 12 + j], static_cast<float>(Height(tileLat, tileLon, r, k)));
      }
    }
}

// Floating-point heights keep their decimals in the text (the shortest
// form that reads back as the same float) and in the Surfer 6 grid.
TEST_F(RasterSetConversion, FloatHeightsInTextAndGrid) {
  TempDir tmp;
  const std::string tile = tmp / "t.tif";
  test::WriteRaster(tile, TestRaster(2, 2, 50, 6, 0.5, 0.5).WithNoData(-9999),
                    [](int r, int k) { return r == 1 && k == 1 ? -9999 : 312.47 + r - k; });
  const std::shared_ptr<const TileSet> set = LoadSource(tile);
  TextSink text(tmp / "t.txt", '.');
  ASSERT_EQ(Convert({set, {50, 49.5, 6, 6.5}, TextSteps{0, 0}, {}}, text).Result, ConversionResult::Written);
  EXPECT_EQ(test::ReadFile(tmp / "t.txt"), "50,6,312.47\r\n50,6.5,311.47\r\n49.5,6,313.47\r\n");
  EXPECT_EQ(text.Records(), 3);

  SurferGridSink grid(tmp / "t.grd");
  ASSERT_EQ(Convert({set, {50, 49, 6, 7}, std::nullopt, {}}, grid).Result, ConversionResult::Written);
  GridFile g;
  g.GridName = tmp / "t.grd";
  g.OpenGSGrid();
  g.GetGridCape();
  EXPECT_FLOAT_EQ(static_cast<float>(g.Cape.MinZ), 311.47f);
  EXPECT_FLOAT_EQ(static_cast<float>(g.Cape.MaxZ), 313.47f);
  g.CloseGSGrid();
}

// A tile whose blocks cannot be decoded ends the conversion with a message
// naming it; the earlier output stays as it was and nothing is left.
TEST_F(RasterSetConversion, DamagedTileKeepsTheEarlierOutput) {
  struct Case {
    const char* name;
    std::function<void(std::string& bytes)> damage;
  } cases[] = {
      {"truncated", [](std::string& b) { b.resize(b.size() * 6 / 10); }},
      {"corrupted", [](std::string& b) {
         for (std::size_t i = b.size() / 3; i < b.size() * 9 / 10; i += 7) b[i] = static_cast<char>(b[i] ^ 0x5A);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string tile = tmp / "in/t.tif";
    fs::create_directories(tmp / "in");
    test::WriteRaster(tile,
                      TestRaster(64, 64, 50, 6, 1.0 / 64, 1.0 / 64)
                          .WithOptions({"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE"}),
                      [](int r, int k) { return std::sin(r * 0.3) * 100 + k * 0.7; });
    std::string bytes = test::ReadFile(tile);
    c.damage(bytes);
    test::WriteFile(tile, bytes);
    fs::create_directories(tmp / "out");
    for (const std::string format : {"text", "raster"}) {
      SCOPED_TRACE(format);
      const std::string out = tmp / ("out/w." + std::string(format == "text" ? "txt" : "tif"));
      test::WriteFile(out, "earlier");
      std::shared_ptr<const TileSet> set;
      try {
        set = LoadSource(tile);
      } catch (const Error& e) {
        // Refused at once is as good, when it names the file.
        EXPECT_NE(std::string(e.what()).find(tile), std::string::npos) << e.what();
        continue;
      }
      const Edges<float> all{50.0f, 49.0f, 6.0f, 7.0f};
      std::unique_ptr<Sink> sink;
      if (format == "text")
        sink = std::make_unique<TextSink>(out, '.');
      else
        sink = std::make_unique<RasterSink>(RasterExportRequest{out, "GTiff", {}});
      const ConversionOutcome o =
          Convert({set, all, format == "text" ? std::optional<TextSteps>(TextSteps{0, 0}) : std::nullopt, {}}, *sink);
      EXPECT_EQ(o.Result, ConversionResult::Failed);
      ASSERT_FALSE(o.Errors.empty());
      EXPECT_NE(o.Errors.front().find("Can not read " + tile), std::string::npos) << o.Errors.front();
      EXPECT_EQ(test::ReadFile(out), "earlier");
      sink.reset();  // a text's partial file goes with it
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(tmp / "out")) left.push_back(e.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{fs::path(out).filename().string()});
      fs::remove(out);
    }
  }
}

}  // namespace
}  // namespace orolith
