#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <map>
#include <sstream>

#include "grid/GSGridTypes.h"
#include "tests/support/TileFixture.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

using test::kArcSeconds30;
using test::kSampleTileDir;
using test::kSampleTileNorth;
using test::kSampleTileWest;

double F64(const std::string& bytes, std::size_t at) {
  double v;
  std::memcpy(&v, bytes.data() + at, 8);  // the file is little-endian, as is this host
  return v;
}
float F32(const std::string& bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

class GridConversionWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    dem = test::ReadFile(kSampleTileDir + "/LUX30.dem");
    LoadTile(kSampleTileDir);
    ASSERT_TRUE(form.seLat1->isVisibleTo(&form));
  }

  int16_t Sample(int r, int k) const { return test::SampleAt(dem, 95, r, k); }


  // Runs "To GS Grid..." to its end (step 20 included).
  void Convert(const std::optional<std::string>& gridPath) { ASSERT_TRUE(ConvertToGrid(gridPath)); }

  std::string dem;
};

TEST_F(GridConversionWindow, SmallWindowLandsOnItsSamples) {
  SelectIndices(41, 44, 31, 35);  // 3 rows x 4 columns of nodes
  const std::string out = tmp / "small.grd";
  Convert(out);
  const std::string g = test::ReadFile(out);
  ASSERT_EQ(g.size(), 104u);
  EXPECT_EQ(g.substr(0, 4), "DSBB");
  EXPECT_EQ(U16(g, 4), 4);
  EXPECT_EQ(U16(g, 6), 3);
  // The header carries the positions of the samples written: columns 31 and
  // 34, rows 43 and 41 (50.1875 - 42 steps, the southern one, is MinY).
  EXPECT_EQ(F64(g, 8), 5.995833333333232);   // MinX
  EXPECT_EQ(F64(g, 16), 6.020833333333223);  // MaxX
  EXPECT_EQ(F64(g, 24), 49.83750000000014);  // MinY
  EXPECT_EQ(F64(g, 32), 49.8541666666668);   // MaxY
  ASSERT_NE(Sample(43, 31), -9999);
  ASSERT_NE(Sample(41, 34), -9999);
  EXPECT_EQ(F32(g, 56), Sample(43, 31));               // node (1, 1)
  EXPECT_EQ(F32(g, 56 + 4 * 11), Sample(41, 34));      // node (3, 4)
  double lo = 1e38, hi = -1e38;
  for (int r = 41; r <= 43; ++r)
    for (int k = 31; k <= 34; ++k) {
      lo = std::min<double>(lo, Sample(r, k));
      hi = std::max<double>(hi, Sample(r, k));
    }
  EXPECT_EQ(F64(g, 40), lo);
  EXPECT_EQ(F64(g, 48), hi);
  EXPECT_EQ(dialogs.Beeps(), 3);
  EXPECT_TRUE(dialogs.Errors().empty());
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(form.StatusPanel(0).toStdString(), out);
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].title, "Save GS Grid As...");
}

TEST_F(GridConversionWindow, EmptyAndAllNoDataWindowsWriteTheirRange) {
  SelectIndices(41, 44, 31, 31);  // narrower than one step
  const std::string narrow = tmp / "narrow.grd";
  Convert(narrow);
  std::string g = test::ReadFile(narrow);
  ASSERT_EQ(g.size(), 56u);
  EXPECT_EQ(F64(g, 40), 1e38);
  EXPECT_EQ(F64(g, 48), -1e38);

  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= 2; ++k) ASSERT_EQ(Sample(r, k), -9999);
  SelectIndices(1, 3, 1, 3);
  const std::string blank = tmp / "blank.grd";
  Convert(blank);
  g = test::ReadFile(blank);
  ASSERT_EQ(g.size(), 56u + 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(F32(g, 56 + 4 * i), 1.70141e38f);
  EXPECT_EQ(F64(g, 40), 1e38);
  EXPECT_EQ(F64(g, 48), -1e38);
}

TEST_F(GridConversionWindow, LocksWhileRunningAndReleasesAfterEveryEnd) {
  SelectIndices(41, 44, 31, 35);
  dialogs.saveAnswers.push_back(tmp / "locked.grd");
  form.ToGSGrid1Click();
  // The worker runs; the controls stay locked until the end reaches this thread.
  EXPECT_TRUE(test::Locked(form));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.ConversionRunning(); }, 60000));
  EXPECT_TRUE(Unlocked());

  // Cancelled file choice: nothing written, everything back.
  Convert(std::nullopt);
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(dialogs.Beeps(), 3);

  // Inverted window: a range error, nothing written.
  SelectIndices(44, 41, 31, 35);
  Convert(tmp / "inverted.grd");
  EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Range check error"});
  EXPECT_FALSE(std::filesystem::exists(tmp / "inverted.grd"));
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(dialogs.Beeps(), 3);
}

TEST_F(GridConversionWindow, WindowBeyondTheTileIsRefused) {
  form.seLat1->SetValue(30.0f);  // far south of the tile
  form.seLat2->SetValue(90.0f);  // folded back: the last row lies further south still
  Convert(tmp / "beyond.grd");
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_NE(dialogs.Errors()[0].find("beyond the tile"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(tmp / "beyond.grd"));
  EXPECT_TRUE(Unlocked());
}

// GDAL reads the whole tile and our grid of it: every node of ours lies on a
// sample centre of the tile, to 1e-9 degrees, and holds that sample.
TEST_F(GridConversionWindow, GdalFindsEveryNodeOnItsSample) {
  const std::string out = tmp / "lux.grd";
  Convert(out);
  ASSERT_TRUE(dialogs.Errors().empty());
  std::map<std::pair<long long, long long>, double> tile;
  auto key = [](double x, double y) { return std::make_pair(std::llround(x * 1e7), std::llround(y * 1e7)); };
  std::istringstream tileXyz(test::RunGdal("gdal_translate", {"-q", "-of", "XYZ",
                                                              QString::fromStdString(kSampleTileDir + "/LUX30.dem"),
                                                              "/vsistdout/"}));
  std::vector<std::pair<double, double>> centres;
  for (double x, y, z; tileXyz >> x >> y >> z;) {
    tile[key(x, y)] = z;
    centres.emplace_back(x, y);
  }
  ASSERT_EQ(tile.size(), 90u * 95u);
  std::istringstream gridXyz(
      test::RunGdal("gdal_translate", {"-q", "-of", "XYZ", QString::fromStdString(out), "/vsistdout/"}));
  int nodes = 0, values = 0;
  for (double x, y, z; gridXyz >> x >> y >> z; ++nodes) {
    const auto found = tile.find(key(x, y));
    ASSERT_NE(found, tile.end()) << x << " " << y;
    double cx = 0, cy = 0;
    for (const auto& c : centres)
      if (key(c.first, c.second) == key(x, y)) cx = c.first, cy = c.second;
    EXPECT_NEAR(x, cx, 1e-9);
    EXPECT_NEAR(y, cy, 1e-9);
    if (found->second == -9999) {
      EXPECT_GT(z, 1.7e38);
    } else {
      EXPECT_EQ(z, found->second);
      ++values;
    }
  }
  // The whole tile as loaded, every row and every column, although its
  // eastern edge rounds to a float a hair inside the tile.
  const std::string g = test::ReadFile(out);
  EXPECT_EQ(U16(g, 6), 90);
  EXPECT_EQ(U16(g, 4), 95);
  EXPECT_EQ(nodes, 90 * 95);
  EXPECT_GT(values, 1000);
}

// Both grid conversions of a large window, the window closed while they run.
TEST(GridConversionClose, ClosingDuringAnExportStopsAndKeepsTheEarlierFile) {
  test::TempDir tmp;
  DemTileHeader header = bench::FullSizeTileHeader();
  header.NumRow = 3000;
  header.NumCol = 3000;
  const std::string tile = bench::EnsureTile(tmp.Path().string(), "BIG", header);
  const struct {
    void (TForm1::*start)();
    const char* name;
  } commands[] = {{&TForm1::ToGSGrid1Click, "big.grd"},
                  {&TForm1::ToOtherFormat1Click, "big.tif"}};  // the first file type: GeoTIFF
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    test::ScriptedDialogs dialogs;
    TForm1 form;
    test::LoadTile(form, tile);
    const std::string out = tmp / c.name;
    test::WriteFile(out, "an earlier file");
    dialogs.saveAnswers.push_back(out);
    (form.*c.start)();
    ASSERT_TRUE(form.ConversionRunning());
    EXPECT_TRUE(test::Locked(form));
    form.close();  // waits for the worker, which stops at its next row
    EXPECT_EQ(test::ReadFile(out), "an earlier file");
    EXPECT_EQ(dialogs.Beeps(), 0);
    std::filesystem::remove(out);
    // Only the tile is left: no partial file, no staging directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
  }
}

}  // namespace
}  // namespace orolith
