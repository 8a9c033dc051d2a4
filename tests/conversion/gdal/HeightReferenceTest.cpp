// Heights moved from EGM96 to the WGS 84 ellipsoid equal PROJ's cs2cs at
// every node, also across the 180th meridian, and back again give the
// source's heights; a geoid grid given by file is the same geoid; a grid
// PROJ does not find is named with where to put it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/gdal/HeightReference.h"
#include "conversion/gdal/RasterSink.h"
#include "platform/Errors.h"
#include "sources/TileHeader.h"
#include "tests/conversion/gdal/GdalPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

using test::Raster;
using test::TempDir;

// A sample tile from the source tree, converted whole as one of the test's two sources.
const std::string kLux = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
const HeightReference kEgm96{HeightSurface::Egm96, {}};
const HeightReference kEllipsoid{HeightSurface::Ellipsoid, {}};

// Runs source through the given stages into a GeoTIFF, with no text steps so the raster sink is
// fed, and reads the file back with GDAL. A failed run only adds a failure and still reads, so the
// callers' size checks stop the test.
Raster Converted(const std::shared_ptr<const TileSet>& source, const Edges<float>& edges,
                 std::vector<StageMaker> stages, const std::string& out) {
  RasterSink sink({out, "GTiff", {}});
  const std::atomic<bool> stop{false};
  // The stages go in as listed; the round-trip test below puts two in one list and expects the
  // source's heights back.
  const ConversionOutcome o = RunConversion({source, edges, std::nullopt, std::move(stages)}, sink, nullptr, stop);
  EXPECT_EQ(o.Result, ConversionResult::Written) << (o.Errors.empty() ? "" : o.Errors.front());
  return test::ReadRaster(out);
}

// A kept sample: the latitude and longitude of its cell's centre and its height.
struct Node {
  double Lat, Lon, Height;
};

// cs2cs of the nodes from latitude, longitude and height above EGM96 to
// WGS 84's latitude, longitude and ellipsoidal height.
std::vector<double> Cs2cs(const std::vector<Node>& nodes, const TempDir& tmp) {
  {
    // Written in a nested scope so the stream is flushed and closed before cs2cs reads the file.
    std::ofstream in(tmp / "nodes.txt");
    in.precision(17);
    // Seventeen digits keep each double exact; longitudes past 180 from the wrapped globe window
    // are folded back a turn, so 185.5 is written as -174.5.
    for (const Node& n : nodes) in << n.Lat << ' ' << (n.Lon > 180 ? n.Lon - 360 : n.Lon) << ' ' << n.Height << '\n';
  }
  // EPSG:4326+5773 is latitude, longitude and EGM96 height, and EPSG:4979 is WGS 84 with
  // ellipsoidal height; six printed decimals are finer than the 1e-3 m tolerance the heights are
  // held to.
  const std::string command = "cs2cs -f %.6f EPSG:4326+5773 EPSG:4979 < '" + (tmp / "nodes.txt") + "' > '" +
                              (tmp / "heights.txt") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command << " (cs2cs is in proj-bin)";
  std::vector<double> heights;
  std::istringstream out(test::ReadFile(tmp / "heights.txt"));
  for (std::string line; std::getline(out, line);) {
    double lat = 0, lon = 0, h = 0;
    // Only the height is kept, and lines that are not three numbers are dropped, which the size
    // check below then reports.
    if (std::sscanf(line.c_str(), "%lf %lf %lf", &lat, &lon, &h) == 3) heights.push_back(h);
  }
  EXPECT_EQ(heights.size(), nodes.size());
  return heights;
}

// Cell centres come from the geotransform: with Gt[0] = 170 and Gt[1] = 1, column 0 lies at 170.5.
// Rows run north to south, so Gt[5] is negative, and nodata cells are skipped in the same
// row-then-column order the test walks.
std::vector<Node> NodesOf(const Raster& r) {
  std::vector<Node> nodes;
  for (int row = 0; row < r.Height; ++row)
    for (int c = 0; c < r.Width; ++c)
      if (!r.IsNoData(row, c))
        nodes.push_back({r.Gt[3] + (row + 0.5) * r.Gt[5], r.Gt[0] + (c + 0.5) * r.Gt[1], r.At(row, c)});
  return nodes;
}

struct Source {
  const char* name;
  std::shared_ptr<const TileSet> set;
  Edges<float> edges;
};

// LUX30 whole, and a window across the 180th meridian of a global set.
std::vector<Source> Sources(const TempDir& tmp) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kLux), h);
  // The south and east edges are taken at row NumRow + 1 and column NumCol + 1, one step past the
  // last sample, so the window holds every sample of the tile.
  const Edges<float> whole{static_cast<float>(RowLatitude(h, 1)), static_cast<float>(RowLatitude(h, h.NumRow + 1)),
                           static_cast<float>(ColumnLongitude(h, 1)),
                           static_cast<float>(ColumnLongitude(h, h.NumCol + 1))};
  // The globe set's heights come from the row and column, the column taken modulo 360.
  bench::WriteGlobalSet(tmp / "GLOBE", 1.0, [](int r, int c) { return r * 17 + c % 360 - 500; });
  return {{"LUX30", TileSet::SingleTile(h, TileSamplePath(kLux)), whole},
          {"globe", DiscoverTileSet(tmp / "GLOBE"), {60.5f, -60.5f, 170.5f, 190.5f}}};
}

TEST(HeightChange, Egm96ToTheEllipsoidIsCs2csAtEveryNodeAndBackAgainTheSource) {
  TempDir tmp;
  for (const Source& s : Sources(tmp)) {
    SCOPED_TRACE(s.name);
    const Raster source = Converted(s.set, s.edges, {}, tmp / "source.tif");
    const Raster ellipsoidal =
        Converted(s.set, s.edges, {HeightChange(kEgm96, kEllipsoid).Stage()}, tmp / "ellipsoid.tif");
    EXPECT_EQ(ellipsoidal.Type, GDT_Float32);
    ASSERT_EQ(ellipsoidal.Width, source.Width);
    ASSERT_EQ(ellipsoidal.Height, source.Height);
    const std::vector<Node> nodes = NodesOf(source);
    ASSERT_GT(nodes.size(), 1000u);
    // The peer heights line up with the nodes by index, since both follow the raster's order
    // without its nodata cells.
    const std::vector<double> peer = Cs2cs(nodes, tmp);
    ASSERT_EQ(peer.size(), nodes.size());
    std::size_t i = 0;
    double largest = 0;
    for (int row = 0; row < source.Height; ++row)
      for (int c = 0; c < source.Width; ++c) {
        // A nodata cell must stay nodata after the change, and a data cell must stay data.
        ASSERT_EQ(ellipsoidal.IsNoData(row, c), source.IsNoData(row, c)) << "row " << row << " column " << c;
        if (source.IsNoData(row, c)) continue;
        ASSERT_NEAR(ellipsoidal.At(row, c), peer[i], 1e-3) << nodes[i].Lat << "," << nodes[i].Lon;
        largest = std::max(largest, std::fabs(ellipsoidal.At(row, c) - source.At(row, c)));
        ++i;
      }
    EXPECT_GT(largest, 10);  // the geoid lies tens of metres off the ellipsoid here

    // Going to the ellipsoid and straight back should undo the change within a millimetre.
    const Raster back =
        Converted(s.set, s.edges,
                  {HeightChange(kEgm96, kEllipsoid).Stage(), HeightChange(kEllipsoid, kEgm96).Stage()},
                  tmp / "back.tif");
    for (int row = 0; row < source.Height; ++row)
      for (int c = 0; c < source.Width; ++c) {
        ASSERT_EQ(back.IsNoData(row, c), source.IsNoData(row, c));
        if (!source.IsNoData(row, c)) {
          ASSERT_NEAR(back.At(row, c), source.At(row, c), 1e-3);
        }
      }
  }
}

TEST(HeightChange, AGeoidGridGivenByItsFileIsThatGeoid) {
  TempDir tmp;
  const Source lux = Sources(tmp).front();
  // A geoid grid file from the system's PROJ data, read through HeightReferenceNamed; it must give
  // exactly the same values as the built-in EGM96.
  const HeightReference file = HeightReferenceNamed("/usr/share/proj/egm96_15.gtx");
  ASSERT_EQ(file.Surface, HeightSurface::GeoidGrid);
  const Raster byName = Converted(lux.set, lux.edges, {HeightChange(kEllipsoid, kEgm96).Stage()}, tmp / "a.tif");
  const Raster byFile = Converted(lux.set, lux.edges, {HeightChange(kEllipsoid, file).Stage()}, tmp / "b.tif");
  ASSERT_EQ(byName.Values.size(), byFile.Values.size());
  for (std::size_t i = 0; i < byName.Values.size(); ++i) ASSERT_EQ(byName.Values[i], byFile.Values[i]);
}

// PROJ looks where PROJ_DATA and the user's data directory say.
class ProjDataIn {
 public:
  // Points PROJ_DATA at a directory holding only a link to the system's proj.db, and XDG_DATA_HOME
  // at an empty one, so PROJ still finds its database but no geoid grids.
  explicit ProjDataIn(const TempDir& tmp) {
    std::filesystem::create_directories(tmp / "proj");
    std::filesystem::create_directories(tmp / "home");
    std::filesystem::create_symlink("/usr/share/proj/proj.db", tmp / "proj/proj.db");
    Set("PROJ_DATA", tmp / "proj");
    Set("XDG_DATA_HOME", tmp / "home");
  }
  ~ProjDataIn() {
    // Each variable is restored to the value Set saved, or unset again if it had none.
    for (const auto& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* was = std::getenv(name.c_str());
    // The old value is saved before it is overwritten, so the destructor can put it back.
    saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HeightChange, AGridThatCannotBeHadIsNamedWithWhereToPutIt) {
  TempDir tmp;
  test::WriteFile(tmp / "notes.gtx", "not a grid\n");
  struct Case {
    HeightReference from, to;
    std::vector<std::string> told;
  };
  // Every text listed must appear in the error: for a built-in geoid, its name, its grid file and
  // the directory to put the grid in; for a given file, that file and why it fails.
  const Case cases[] = {
      {{HeightSurface::Egm2008, {}}, kEllipsoid, {"EGM2008", "us_nga_egm08_25.tif", tmp / "proj"}},
      {kEllipsoid, kEgm96, {"EGM96", "us_nga_egm96_15.tif", tmp / "proj"}},
      {kEllipsoid, HeightReferenceNamed(tmp / "none.gtx"), {tmp / "none.gtx", "No such file or directory"}},
      {HeightReferenceNamed(tmp / "notes.gtx"), kEllipsoid, {"Can not read the geoid grid", tmp / "notes.gtx"}},
  };
  // The environment stays changed until this object is destroyed at the end of the test.
  const ProjDataIn onlyTheDatabase(tmp);
  for (const Case& c : cases) {
    try {
      // Building the change alone must throw; reaching the next line means the change was not
      // refused.
      HeightChange change(c.from, c.to);
      ADD_FAILURE() << c.from.Name() << " to " << c.to.Name() << " not refused";
    } catch (const Error& e) {
      for (const std::string& text : c.told) EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace orolith
