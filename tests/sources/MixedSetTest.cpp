// Sets whose tiles lie on lattices of different spacing, Copernicus tiles
// known by their names, and what a path stands for; all without GDAL.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/Errors.h"
#include "sources/RasterTiles.h"
#include "sources/Sources.h"
#include "sources/TileSet.h"
#include "sources/TileSetReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(CopernicusTile, NamesAndLayouts) {
  struct Case {
    const char* name;
    bool ok;
    int lat, lon, arcSeconds, cols;
  } cases[] = {
      {"Copernicus_DSM_COG_10_N49_00_E006_00_DEM.tif", true, 49, 6, 1, 3600},
      {"Copernicus_DSM_COG_10_N50_00_E006_00_DEM.tif", true, 50, 6, 1, 2400},
      {"Copernicus_DSM_COG_10_S50_00_W073_00_DEM.tif", true, -50, -73, 1, 3600},  // 50 to 49 S
      {"Copernicus_DSM_COG_10_S51_00_W073_00_DEM.tif", true, -51, -73, 1, 2400},
      {"Copernicus_DSM_COG_10_N60_00_E010_00_DEM.tif", true, 60, 10, 1, 1800},
      {"Copernicus_DSM_COG_10_N79_00_E010_00_DEM.tif", true, 79, 10, 1, 1200},
      {"Copernicus_DSM_COG_10_N80_00_E010_00_DEM.tif", true, 80, 10, 1, 720},
      {"Copernicus_DSM_COG_10_S90_00_W180_00_DEM.tif", true, -90, -180, 1, 360},
      {"Copernicus_DSM_COG_30_N49_00_E006_00_DEM.tif", true, 49, 6, 3, 1200},
      {"Copernicus_DSM_COG_30_N50_00_E179_00_DEM.tif", true, 50, 179, 3, 800},
      {"Copernicus_DSM_COG_20_N49_00_E006_00_DEM.tif", false, 0, 0, 0, 0},
      {"Copernicus_DSM_COG_10_N49_30_E006_00_DEM.tif", false, 0, 0, 0, 0},
      {"Copernicus_DSM_COG_10_N90_00_E006_00_DEM.tif", false, 0, 0, 0, 0},
      {"Copernicus_DSM_COG_10_N49_00_E180_00_DEM.tif", false, 0, 0, 0, 0},
      {"Copernicus_DSM_COG_10_N49_00_E006_00_DEM.TIF", false, 0, 0, 0, 0},
      {"copernicus_DSM_COG_10_N49_00_E006_00_DEM.tif", false, 0, 0, 0, 0},
      {"Copernicus_DSM_COG_10_N49_00_E006_00_DEM.tif.aux.xml", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CopernicusName> name = ParseCopernicusName(c.name);
    ASSERT_EQ(name.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(name->Lat, c.lat);
    EXPECT_EQ(name->Lon, c.lon);
    const DemTileHeader h = CopernicusHeader(*name);
    EXPECT_EQ(h.NumRow, 3600 / c.arcSeconds);
    EXPECT_EQ(h.NumCol, c.cols);
    EXPECT_EQ(h.UpperLeftLat, c.lat + 1);  // the first sample's centre on the corner
    EXPECT_EQ(h.UpperLeftLon, c.lon);
    EXPECT_EQ(h.StepLat, 1.0 / h.NumRow);
    EXPECT_EQ(h.StepLon, 1.0 / c.cols);
  }
}

std::string Copernicus(int lat, int lon) {
  char name[64];
  std::snprintf(name, sizeof name, "Copernicus_DSM_COG_10_%c%02d_00_%c%03d_00_DEM.tif", lat < 0 ? 'S' : 'N',
                std::abs(lat), lon < 0 ? 'W' : 'E', std::abs(lon));
  return name;
}

// Four tiles across 50 N: the box and the lattice come from the names, no
// file is opened (these hold nothing), and their samples are wanted only
// when read, by a program that reads rasters.
TEST(TileSet, CopernicusSetFromTheNamesAlone) {
  TempDir tmp;
  const std::string set = tmp / "COP";
  fs::create_directories(set);
  for (int lat : {49, 50})
    for (int lon : {6, 7}) test::WriteFile(set + "/" + Copernicus(lat, lon), "");
  ASSERT_FALSE(RasterFilesReadable());
  const std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Heights(), HeightType::Float32);
  EXPECT_FALSE(s->PlainSamples());
  EXPECT_EQ(s->NoDataValue(), kFloatNoData);
  const DemTileHeader& box = s->Box();
  EXPECT_EQ(box.NumRow, 7200);
  EXPECT_EQ(box.NumCol, 7200);
  EXPECT_EQ(box.UpperLeftLat, 51);
  EXPECT_EQ(box.UpperLeftLon, 6);
  EXPECT_EQ(box.StepLat, 1.0 / 3600);
  EXPECT_EQ(box.StepLon, 1.0 / 3600);
  ASSERT_EQ(s->Tiles().size(), 4u);
  struct Placed {
    int row, col;
    bool resampled;
  } placed[] = {{3600, 0, false}, {3600, 3600, false}, {0, 0, true}, {0, 3600, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    const SetTile& t = s->Tiles()[i];
    SCOPED_TRACE(t.Name);
    EXPECT_TRUE(t.LayoutFromName);
    EXPECT_EQ(t.Row, placed[i].row);
    EXPECT_EQ(t.Col, placed[i].col);
    EXPECT_EQ(t.Resampled, placed[i].resampled);
    EXPECT_EQ(t.BoxRows, 3600);
    EXPECT_EQ(t.BoxCols, 3600);  // 2400 samples 1.5" apart cover 3600 of the box's
  }
  ASSERT_EQ(s->Notes().size(), 1u);
  EXPECT_EQ(s->Notes()[0], "2 tiles resampled from 1\" x 1.5\"");

  TileSetReader reader(s);
  EXPECT_FALSE(reader.Open({3700, 100, 10, 10}));
  EXPECT_EQ(reader.UnopenedPath(), set + "/" + Copernicus(49, 6));
  EXPECT_NE(reader.OpenFailure().find(Copernicus(49, 6) + ": a raster file, which this program does not read"),
            std::string::npos)
      << reader.OpenFailure();
}

DemTileHeader Header(int rows, int cols, double lat, double lon, double stepLat, double stepLon) {
  DemTileHeader h = bench::HeaderAt(rows, cols, lat, lon, stepLat);
  h.StepLon = stepLon;
  return h;
}

// A fine tile and a coarser one south of it, 16-bit both: the coarse one's
// cells hold box samples of their own, each taken from it by the set's
// resampling; the fine tile wins where both lie.
TEST(TileSet, CoarserTilesAreResampledOntoTheFinest) {
  TempDir tmp;
  const std::string set = tmp / "SET";
  fs::create_directories(set);
  // A: 4 x 8 samples 0.25 apart from 10 N, 5 E. B: 2 x 4 samples 0.5 apart
  // from 9 N, 5 E, heights linear in the position.
  bench::WriteTileFiles(set + "/A.hdr", set + "/A.dem", Header(4, 8, 10, 5, 0.25, 0.25),
                        [](int r, int k) { return 1000 + 10 * r + k; });
  bench::WriteTileFiles(set + "/B.hdr", set + "/B.dem", Header(2, 4, 9, 5, 0.5, 0.5),
                        [](int r, int k) { return 100 * r + 10 * k; });
  const std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Heights(), HeightType::Int16);
  EXPECT_FALSE(s->PlainSamples());
  const SetTile& b = s->Tiles()[1];
  EXPECT_TRUE(b.Resampled);
  // B's cells reach from 9.25 to 8.25 N and from 4.75 to 6.75 E: box rows
  // 3 .. 6 (of 10 .. 8.5 N) and columns 0 .. 7 (from 4.75 E, one west of A).
  EXPECT_EQ(b.Row, 3);
  EXPECT_EQ(b.BoxRows, 4);
  EXPECT_EQ(b.Col, 0);
  EXPECT_EQ(b.BoxCols, 8);
  EXPECT_EQ(s->Box().NumRow, 7);
  EXPECT_EQ(s->Box().NumCol, 9);
  EXPECT_EQ(s->Box().UpperLeftLon, 4.75);
  EXPECT_EQ(s->Box().UpperLeftLat, 10);
  EXPECT_EQ(s->Notes(), std::vector<std::string>{"1 tile resampled from 1800\" x 1800\""});

  // B's sample (r, k), 1-based, as B's function gives it.
  auto bAt = [](double r, double k) { return 100 * r + 10 * k; };
  struct Case {
    Resampling method;
    bool seaLevel;
  } cases[] = {{Resampling::Nearest, false}, {Resampling::Bilinear, false}, {Resampling::Cubic, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    TileSetReader reader(s->WithReading({c.method, c.seaLevel}));
    ASSERT_TRUE(reader.Open({0, 0, 7, 9}));
    std::vector<std::int16_t> box(7 * 9);
    reader.Read({0, 0, 7, 9, 1, 1}, box.data());
    for (int r = 0; r < 7; ++r)
      for (int c2 = 0; c2 < 9; ++c2) {
        SCOPED_TRACE(testing::Message() << "box row " << r << " column " << c2);
        const std::int16_t z = box[static_cast<std::size_t>(r * 9 + c2)];
        if (r <= 3 && c2 >= 1) {
          EXPECT_EQ(z, 1000 + 10 * (r + 1) + c2);  // A's, also over B's northern cells
          continue;
        }
        if (r < 3 || c2 > 7) {
          EXPECT_EQ(z, c.seaLevel ? 0 : -9999);  // no tile: west of A and north of B, east of B
          continue;
        }
        // In B's samples: 0 at its first, half a sample a box step.
        const double v = (r - 4) / 2.0, u = (c2 - 1) / 2.0;
        if (c.method == Resampling::Nearest) {
          const double rn = std::clamp(std::floor(v + 0.5), 0.0, 1.0), kn = std::clamp(std::floor(u + 0.5), 0.0, 3.0);
          EXPECT_EQ(z, bAt(rn + 1, kn + 1));
        } else if (c.method == Resampling::Bilinear ? v >= 0 && v <= 1 && u >= 0 && u <= 3
                                                     : (v == 0 || v == 1) && u >= 1 && u <= 2) {
          // Where the samples around lie in B, both interpolations give the
          // linear heights exactly.
          EXPECT_EQ(z, bAt(v + 1, u + 1));
        }
      }
    EXPECT_TRUE(reader.Close().empty());
  }
}

// Average: each box sample the mean of the coarse tile's samples under its
// cell, by how much of the cell each covers. B's columns are 1.5 box steps
// apart, so a box cell straddles two of B's cells unevenly (where bilinear
// weights would differ); its rows lie on the box's.
TEST(TileSet, AverageWeighsTheSamplesByTheShareOfTheCellTheyCover) {
  TempDir tmp;
  const std::string set = tmp / "SET";
  fs::create_directories(set);
  bench::WriteTileFiles(set + "/A.hdr", set + "/A.dem", Header(2, 6, 10, 5, 0.5, 0.5), [](int, int) { return 1; });
  bench::WriteTileFiles(set + "/B.hdr", set + "/B.dem", Header(2, 4, 9, 5, 0.5, 0.75),
                        [](int r, int k) { return 1000 * r + 100 * k; });  // r, k from 1
  const std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Tiles()[1].Resampled);
  const DemTileHeader& box = s->Box();
  const auto row = static_cast<std::int64_t>(std::lround((box.UpperLeftLat - 9) / 0.5));
  const auto col = static_cast<std::int64_t>(std::lround((5 - box.UpperLeftLon) / 0.5));
  TileSetReader reader(s->WithReading({Resampling::Average, false}));
  ASSERT_TRUE(reader.Open({row, col, 2, 6}));
  std::vector<std::int16_t> z(2 * 6);
  reader.Read({row, col, 2, 6, 1, 1}, z.data());
  // Box columns 5, 5.5 .. 7.5 E lie at B's samples 0, 2/3, 4/3, 2, 8/3,
  // 10/3; the last cell reaches past B's last sample, which stands in.
  const std::vector<std::int16_t> expected{1100, 1175, 1225, 1300, 1375, 1400,  //
                                           2100, 2175, 2225, 2300, 2375, 2400};
  EXPECT_EQ(z, expected);
  EXPECT_TRUE(reader.Close().empty());
}

TEST(TileSet, ATileFinerOneWayAndCoarserTheOtherIsRefused) {
  TempDir tmp;
  const std::string set = tmp / "SET";
  fs::create_directories(set);
  bench::WriteTileFiles(set + "/A.hdr", set + "/A.dem", Header(4, 4, 10, 5, 0.5, 0.5), [](int, int) { return 1; });
  bench::WriteTileFiles(set + "/B.hdr", set + "/B.dem", Header(4, 4, 8, 5, 0.25, 1), [](int, int) { return 1; });
  try {
    DiscoverTileSet(set);
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(set + "/A.hdr: its steps (0.5 latitude, 0.5 longitude) lie on no lattice"),
              std::string::npos)
        << e.what();
  }
}

TEST(Sources, WhatAPathStandsFor) {
  TempDir tmp;
  const std::string root = tmp.Path().string();
  bench::WriteTile(root, "T", bench::HeaderAt(2, 2, 1, 1, 1), [](int, int) { return 1; });
  fs::create_directories(tmp / "RASTERS");
  test::WriteFile(tmp / "RASTERS/a.TIF", "");
  fs::create_directories(tmp / "SRTM");
  bench::WriteSrtmFile(tmp / "SRTM/N49E006.hgt", 1201, [](int r, int k) { return r - k; });
  fs::create_directories(tmp / "NOTHING");
  test::WriteFile(tmp / "NOTHING/notes.txt", "x");

  EXPECT_FALSE(SourceNeedsRasters(tmp / "T"));
  EXPECT_FALSE(SourceNeedsRasters(tmp / "T/T.hdr"));
  EXPECT_TRUE(SourceNeedsRasters(tmp / "RASTERS"));
  EXPECT_TRUE(SourceNeedsRasters(tmp / "RASTERS/a.TIF"));
  EXPECT_FALSE(SourceNeedsRasters(tmp / "SRTM"));
  EXPECT_FALSE(SourceNeedsRasters(tmp / "SRTM/N49E006.hgt"));
  EXPECT_TRUE(SourceNeedsRasters(tmp / "NOTHING/notes.txt"));  // a file the user names is tried as a raster
  EXPECT_FALSE(SourceNeedsRasters(tmp / "missing"));

  EXPECT_EQ(SourcePathOf(tmp / "T/T.dem"), tmp / "T");
  EXPECT_EQ(SourcePathOf(tmp / "SRTM/N49E006.hgt"), tmp / "SRTM/N49E006.hgt");
  EXPECT_EQ(SourcePathOf(tmp / "RASTERS/a.TIF"), tmp / "RASTERS/a.TIF");
  EXPECT_EQ(SourcePathOf(tmp / "NOTHING/notes.txt"), "");

  // A tile, an SRTM file alone, and a directory with nothing to read.
  EXPECT_TRUE(LoadSource(tmp / "T")->IsSingleTile());
  const std::shared_ptr<const TileSet> srtm = LoadSource(tmp / "SRTM/N49E006.hgt");
  EXPECT_EQ(srtm->Directory(), tmp / "SRTM/N49E006.hgt");
  EXPECT_EQ(srtm->Box().NumRow, 1201);
  TileSetReader reader(srtm);
  std::int16_t z = 0;
  reader.Read({2, 5, 1, 1, 1, 1}, &z);
  EXPECT_EQ(z, 3 - 6);
  try {
    LoadSource(tmp / "NOTHING");
    ADD_FAILURE() << "loaded";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(tmp / "NOTHING" + ": holds no tile (looked for tile directories"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace orolith
