#include "sources/TileSet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sources/SrtmTile.h"
#include "platform/Errors.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using bench::HeaderAt;

int Flat(int, int) { return 100; }

TEST(SrtmTile, NamesAndSizes) {
  struct Case {
    const char* name;
    bool ok;
    int lat, lon;
  } cases[] = {
      {"N49E006.hgt", true, 49, 6},     {"s01w180.HGT", true, -1, -180}, {"S90E179.Hgt", true, -90, 179},
      {"N00E000.hgt", true, 0, 0},      {"N90E000.hgt", false, 0, 0},    {"S00E000.hgt", false, 0, 0},
      {"N10E180.hgt", false, 0, 0},     {"N10W000.hgt", false, 0, 0},    {"N10W181.hgt", false, 0, 0},
      {"N4E006.hgt", false, 0, 0},      {"X49E006.hgt", false, 0, 0},    {"N49E0x6.hgt", false, 0, 0},
      {"N49E006.hgt.bak", false, 0, 0}, {"N49E006_1.hgt", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<SrtmCorner> corner = ParseSrtmName(c.name);
    ASSERT_EQ(corner.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(corner->Lat, c.lat);
    EXPECT_EQ(corner->Lon, c.lon);
  }
  const SrtmCorner corner{49, 6};
  const std::optional<DemTileHeader> three = SrtmHeader(corner, 2 * 1201 * 1201);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->NumRow, 1201);
  EXPECT_EQ(three->NumCol, 1201);
  EXPECT_EQ(three->BrackCode, -32768);
  EXPECT_EQ(three->UpperLeftLat, 50);
  EXPECT_EQ(three->UpperLeftLon, 6);
  EXPECT_EQ(three->StepLat, 1.0 / 1200);
  ASSERT_TRUE(SrtmHeader(corner, 2 * 3601 * 3601));
  EXPECT_EQ(SrtmHeader(corner, 2 * 3601 * 3601)->StepLon, 1.0 / 3600);
  EXPECT_FALSE(SrtmHeader(corner, 2 * 1201 * 1201 - 2));
  EXPECT_FALSE(SrtmHeader(corner, 0));
}

// Every kind of tile a set directory holds, in name order; the box is the
// smallest lattice rectangle around them, its corner the headers' own.
TEST(TileSet, FindsEveryKindOfTileInNameOrder) {
  TempDir tmp;
  const std::string set = tmp / "SET";
  const double step = 0.5;
  // "B": a subdirectory tile with upper-case files, two columns west of "a".
  fs::create_directories(set + "/B");
  bench::WriteTileFiles(set + "/B/B.HDR", set + "/B/B.DEM", HeaderAt(4, 2, 10.25, 4.25, step), Flat);
  // "a": a pair lying in the set, with a no-data code of its own.
  bench::WriteTileFiles(set + "/a.hdr", set + "/a.dem", HeaderAt(4, 3, 10.25, 5.25, step, -1), Flat);
  // "C": a pair with upper-case samples, further south.
  bench::WriteTileFiles(set + "/C.hdr", set + "/C.DEM", HeaderAt(2, 3, 8.25, 5.25, step), Flat);
  // Neither tiles nor refused: a directory without a header, lone samples,
  // other files.
  fs::create_directories(set + "/empty");
  test::WriteFile(set + "/lonely.dem", "xx");
  test::WriteFile(set + "/notes.txt", "x");

  const std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->IsSingleTile());
  EXPECT_STREQ(s->Noun(), "set");
  EXPECT_EQ(s->Directory(), set);
  ASSERT_EQ(s->Tiles().size(), 3u);
  EXPECT_EQ(s->Tiles()[0].Name, "B");
  EXPECT_EQ(s->Tiles()[1].Name, "C");
  EXPECT_EQ(s->Tiles()[2].Name, "a");
  EXPECT_EQ(s->Tiles()[0].SamplePath, set + "/B/B.DEM");
  EXPECT_EQ(s->Tiles()[1].SamplePath, set + "/C.DEM");
  EXPECT_EQ(s->Tiles()[2].SamplePath, set + "/a.dem");
  const DemTileHeader& box = s->Box();
  EXPECT_EQ(box.NumRow, 6);
  EXPECT_EQ(box.NumCol, 5);
  EXPECT_EQ(box.UpperLeftLat, 10.25);
  EXPECT_EQ(box.UpperLeftLon, 4.25);
  EXPECT_EQ(box.BrackCode, -9999);  // B's, the first in name order
  EXPECT_EQ(box.StepLat, step);
  EXPECT_EQ(s->Tiles()[0].Row, 0);
  EXPECT_EQ(s->Tiles()[0].Col, 0);
  EXPECT_EQ(s->Tiles()[1].Row, 4);
  EXPECT_EQ(s->Tiles()[1].Col, 2);
  EXPECT_EQ(s->Tiles()[2].Row, 0);
  EXPECT_EQ(s->Tiles()[2].Col, 2);
  EXPECT_FALSE(s->Wraps());
  EXPECT_EQ(s->BoxColumn(5), -1);
  EXPECT_EQ(s->Limits().MaxIndex, kSetSelectionLimits.MaxIndex);
}

TEST(TileSet, TilesAndDirectoriesWithoutTilesAreNoSets) {
  TempDir tmp;
  bench::WriteTile(tmp.Path().string(), "T", HeaderAt(2, 2, 1, 1, 1), Flat);
  EXPECT_FALSE(DiscoverTileSet(tmp / "T"));  // a tile, even with tiles beside it
  fs::create_directories(tmp / "E");
  EXPECT_FALSE(DiscoverTileSet(tmp / "E"));  // empty
  EXPECT_FALSE(DiscoverTileSet(tmp / "missing"));
  test::WriteFile(tmp / "E/readme.txt", "x");
  EXPECT_FALSE(DiscoverTileSet(tmp / "E"));  // nothing that is a tile
  EXPECT_TRUE(DiscoverTileSet(tmp.Path().string()));  // the directory holding T is a set of one
}

// The global 30" layout made coarse: the names, boxes and mixed tile sizes
// of the real set; its box spans 360 degrees and wraps.
TEST(TileSet, GlobalLayoutWraps) {
  TempDir tmp;
  const double step = 2.5;
  const std::vector<bench::LayoutTile> layout =
      bench::WriteGlobalSet(tmp / "GLOBE", step, [](int r, int c) { return r * 1000 + c; });
  ASSERT_EQ(layout.size(), 33u);
  const std::shared_ptr<const TileSet> s = DiscoverTileSet(tmp / "GLOBE");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->Tiles().size(), 33u);
  EXPECT_EQ(s->Tiles().front().Name, "E000S60");
  EXPECT_EQ(s->Tiles().back().Name, "W180S60");
  EXPECT_EQ(s->Box().NumRow, 72);
  EXPECT_EQ(s->Box().NumCol, 144);
  EXPECT_EQ(s->Box().UpperLeftLat, 88.75);
  EXPECT_EQ(s->Box().UpperLeftLon, -178.75);
  for (const SetTile& t : s->Tiles()) {
    const auto it = std::find_if(layout.begin(), layout.end(), [&](const auto& l) { return l.Name == t.Name; });
    ASSERT_NE(it, layout.end());
    EXPECT_EQ(t.Row, it->Row) << t.Name;
    EXPECT_EQ(t.Col, it->Col) << t.Name;
  }
  EXPECT_EQ(s->TurnCols(), 144);
  EXPECT_EQ(s->BoxColumn(144), 0);
  EXPECT_EQ(s->BoxColumn(150), 6);
  EXPECT_EQ(s->BoxColumn(-1), 143);
  EXPECT_EQ(s->BoxColumn(-289), 143);
}

// SRTM tiles share their edges: the box counts the shared rows and columns
// once, and a set from 180 W to 180 E holds the 180th meridian twice, so
// one turn is a column less than the box.
TEST(TileSet, SrtmTilesShareEdges) {
  TempDir tmp;
  const std::string set = tmp / "SRTM";
  fs::create_directories(set);
  for (const char* name : {"N49E006.hgt", "n49e007.hgt", "N48E006.HGT", "N48E007.hgt"})
    bench::WriteSrtmFile(set + "/" + name, 1201, Flat);
  std::shared_ptr<const TileSet> s = DiscoverTileSet(set);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Box().NumRow, 2401);
  EXPECT_EQ(s->Box().NumCol, 2401);
  EXPECT_EQ(s->Box().UpperLeftLat, 50);
  EXPECT_EQ(s->Box().UpperLeftLon, 6);
  EXPECT_EQ(s->Box().BrackCode, -32768);
  EXPECT_FALSE(s->Wraps());
  EXPECT_EQ(s->Tiles()[0].Name, "N48E006");
  EXPECT_EQ(s->Tiles()[0].Row, 1200);
  EXPECT_EQ(s->Tiles()[3].Name, "n49e007");
  EXPECT_EQ(s->Tiles()[3].Col, 1200);

  const std::string dateline = tmp / "DATELINE";
  fs::create_directories(dateline);
  bench::WriteSrtmFile(dateline + "/S17E179.hgt", 1201, Flat);
  bench::WriteSrtmFile(dateline + "/S17W180.hgt", 1201, Flat);
  s = DiscoverTileSet(dateline);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Box().NumCol, 360 * 1200 + 1);
  EXPECT_EQ(s->Box().UpperLeftLon, -180);
  EXPECT_EQ(s->TurnCols(), 360 * 1200);
  EXPECT_EQ(s->BoxColumn(360 * 1200), 360 * 1200);  // 180 E, in the box
  EXPECT_EQ(s->BoxColumn(360 * 1200 + 1), 1);       // a step east of it: a step east of 180 W
}

// A set that cannot be read as one tile is refused whole, naming the file
// and what is wrong.
TEST(TileSet, RefusalsNameTheFileAndTheFault) {
  struct Case {
    const char* name;
    std::function<void(const std::string& set)> make;
    std::string file;     // the file the message must name, relative to the set
    std::string problem;  // and the words that say what is wrong
  };
  const DemTileHeader good = HeaderAt(4, 4, 10.25, 5.25, 0.5);
  auto pair = [](const std::string& set, const std::string& name, const DemTileHeader& h) {
    bench::WriteTileFiles(set + "/" + name + ".hdr", set + "/" + name + ".dem", h, Flat);
  };
  const Case cases[] = {
      {"unreadable header",
       [&](const std::string& set) {
         pair(set, "A", good);
         test::WriteFile(set + "/B.hdr", "NROWS 4\nNCOLS x4\n");
         test::WriteFile(set + "/B.dem", std::string(32, '\0'));
       },
       "B.hdr", "is not an integer"},
      {"short samples",
       [&](const std::string& set) {
         pair(set, "A", good);
         pair(set, "B", HeaderAt(4, 4, 8.25, 5.25, 0.5));
         fs::resize_file(set + "/B.dem", 31);
       },
       "B.dem", "is too short: it holds 31 bytes, but 4 rows of 4 samples need 32 bytes"},
      {"no samples",
       [&](const std::string& set) {
         pair(set, "A", good);
         pair(set, "B", HeaderAt(4, 4, 8.25, 5.25, 0.5));
         fs::remove(set + "/B.dem");
       },
       "B.dem", "No such file or directory"},
      {"subdirectory tile without samples",
       [&](const std::string& set) {
         pair(set, "A", good);
         fs::create_directories(set + "/S");
         bench::WriteTileFiles(set + "/S/S.hdr", set + "/S/gone.dem", good, Flat);
       },
       "S/S.dem", "No such file or directory"},
      {"SRTM size",
       [&](const std::string& set) { test::WriteFile(set + "/N10E010.hgt", std::string(2 * 1201 * 1200, '\0')); },
       "N10E010.hgt", "neither 1201 x 1201 nor 3601 x 3601"},
      {"SRTM name",
       [&](const std::string& set) {
         bench::WriteSrtmFile(set + "/N10E010.hgt", 1201, Flat);
         bench::WriteSrtmFile(set + "/copy of N10E010.hgt", 1201, Flat);
       },
       "copy of N10E010.hgt", "not an SRTM name"},
      {"steps that drift apart over the box",
       [&](const std::string& set) {
         pair(set, "A", HeaderAt(4, 4, 10, 0, 1e-3));
         pair(set, "B", HeaderAt(4, 4, 10, 20, 1.0000008e-3));
       },
       "B.hdr", "steps (0.0010000008 latitude, 0.0010000008 longitude) differ"},
      {"off the lattice",
       [&](const std::string& set) {
         pair(set, "A", good);
         pair(set, "B", HeaderAt(4, 4, 8.25, 7.3, 0.5));
       },
       "B.hdr", "off the sample lattice of " + std::string("<set>/A.hdr") + " (its north-west sample lies 4.1 columns"},
      {"a box too large",
       [&](const std::string& set) {
         pair(set, "A", HeaderAt(4, 4, 10, 0, 1e-7));
         pair(set, "B", HeaderAt(4, 4, 10, 300, 1e-7));
       },
       "", "more than 2147483647 a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string set = tmp / "SET";
    fs::create_directories(set);
    c.make(set);
    try {
      DiscoverTileSet(set);
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(set + (c.file.empty() ? "" : "/" + c.file)), std::string::npos) << message;
      std::string problem = c.problem;
      if (const auto at = problem.find("<set>"); at != std::string::npos) problem.replace(at, 5, set);
      EXPECT_NE(message.find(problem), std::string::npos) << message;
    }
  }
}

TEST(TileSet, SingleTileIsASetOfOne) {
  const DemTileHeader h = HeaderAt(3, 4, 1, 2, 0.5);
  const std::shared_ptr<const TileSet> s = TileSet::SingleTile(h, "/tiles/T/T.dem");
  EXPECT_TRUE(s->IsSingleTile());
  EXPECT_STREQ(s->Noun(), "tile");
  EXPECT_EQ(s->Directory(), "/tiles/T");  // where its files lie
  EXPECT_EQ(s->Box().NumCol, 4);
  ASSERT_EQ(s->Tiles().size(), 1u);
  EXPECT_EQ(s->Tiles()[0].SamplePath, "/tiles/T/T.dem");
  EXPECT_FALSE(s->Wraps());
  EXPECT_EQ(s->Limits().MaxIndex, 65535);
  EXPECT_EQ(s->Limits().MaxPoints, INT32_MAX);
}

}  // namespace
}  // namespace orolith
