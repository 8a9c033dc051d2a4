// Interoperability: GDAL's own tools read the grids we write, and we read the
// grids GDAL writes, with the same values at the same places.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <sstream>

#include "tests/grid/GridTestSupport.h"
#include "tests/support/qt/Gdal.h"
#include "grid/GridFile.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::ReadFile;
using orolith::test::RunGdal;
using orolith::test::TempDir;

float NodeValue(int row, int col) {
  if ((row == 1 && col == 5) || (row == 4 && col == 1) || (row == 3 && col == 3)) return GridBlankStored;
  return static_cast<float>(row * 100 + col * 1.25 - 0.1);
}

TEST(GridGdal, GdalReadsOurGridWithTheSameNodesAtTheSamePlaces) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    TempDir dir;
    GridFile grid;
    grid.GridName = dir / "ours.grd";
    grid.Cape = MakeCape(5, 4, 100, 102, -30, -29.25);  // steps 0.5 and 0.25
    grid.SetMapped(mapped);
    ASSERT_TRUE(grid.GSGridInit());
    ASSERT_TRUE(grid.OpenGSGrid());
    for (int row = 1; row <= 4; ++row)
      for (int col = 1; col <= 5; ++col)
        if (NodeValue(row, col) != GridBlankStored) grid.SetNode(row, col, NodeValue(row, col));
    grid.GetAndSetMiniMaxCape();
    grid.UpDateGSGrid();
    grid.CloseGSGrid();

    const QString path = QString::fromStdString(grid.GridName);
    QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(RunGdal("gdalinfo", {"-json", path}))).object();
    ASSERT_EQ(info["driverShortName"].toString().toStdString(), "GSBG");
    ASSERT_EQ(info["size"].toArray(), (QJsonArray{5, 4}));
    QJsonArray gt = info["geoTransform"].toArray();
    ASSERT_EQ(gt.size(), 6);
    EXPECT_NEAR(gt[1].toDouble(), 0.5, 1e-12);
    EXPECT_NEAR(gt[5].toDouble(), -0.25, 1e-12);
    // GDAL's pixels are areas: the centre of its bottom-left pixel is node (1, 1).
    EXPECT_NEAR(gt[0].toDouble() + 0.5 * gt[1].toDouble(), 100, 1e-9);
    EXPECT_NEAR(gt[3].toDouble() + 3.5 * gt[5].toDouble(), -30, 1e-9);
    const double noData = info["bands"].toArray()[0].toObject()["noDataValue"].toDouble();
    EXPECT_EQ(static_cast<float>(noData), GridBlankStored);

    // XYZ lists pixel centres row by row from the top (GDAL's row 0 is our row NumRow).
    std::istringstream xyz(RunGdal("gdal_translate", {"-q", "-of", "XYZ", path, "/vsistdout/"}));
    int k = 0;
    double x, y, z;
    while (xyz >> x >> y >> z) {
      const int row = 4 - k / 5, col = k % 5 + 1;
      SCOPED_TRACE(testing::Message() << "node " << row << "," << col);
      // Nodes lie 0.5 apart from x = 100 and 0.25 apart from y = -30.
      EXPECT_NEAR(x, 100 + 0.5 * (col - 1), 1e-9);
      EXPECT_NEAR(y, -30 + 0.25 * (row - 1), 1e-9);
      EXPECT_EQ(static_cast<float>(z), NodeValue(row, col));
      ++k;
    }
    EXPECT_EQ(k, 20);
  }
}

TEST(GridGdal, WeReadTheGridGdalWritesFromTheSampleTile) {
  TempDir dir;
  const std::string out = dir / "lux.grd";
  const std::string dem = std::string(OROLITH_SAMPLES_DIR) + "/LUX30/LUX30.dem";
  RunGdal("gdal_translate", {"-q", "-of", "GSBG", QString::fromStdString(dem), QString::fromStdString(out)});
  const std::string samples = ReadFile(dem);
  ASSERT_EQ(samples.size(), 2u * 95 * 90);
  auto sample = [&](int row, int col) {  // tile rows run north to south
    std::size_t at = 2 * (static_cast<std::size_t>(row - 1) * 95 + (col - 1));
    return static_cast<std::int16_t>((static_cast<unsigned char>(samples[at]) << 8) |
                                     static_cast<unsigned char>(samples[at + 1]));
  };
  const double ulx = 5.745833333333333, uly = 50.1875, step = 0.00833333333333;

  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    GridFile grid;
    grid.GridName = out;
    grid.SetMapped(mapped);
    if (mapped) {
      EXPECT_TRUE(grid.TestGrid());  // by name, before the open
    }
    ASSERT_TRUE(grid.OpenGSGrid());
    EXPECT_TRUE(grid.TestGrid());
    grid.GetGridCape();
    ASSERT_EQ(grid.Cape.NumCol, 95);
    ASSERT_EQ(grid.Cape.NumRow, 90);
    EXPECT_NEAR(grid.Cape.MinX, ulx, 1e-9);
    EXPECT_NEAR(grid.Cape.MaxY, uly, 1e-9);
    EXPECT_NEAR(grid.Cape.StepX, step, 1e-9);
    EXPECT_NEAR(grid.Cape.StepY, step, 1e-9);
    int values = 0, blanks = 0;
    for (int r = 1; r <= 90; ++r) {
      for (int c = 1; c <= 95; ++c) {
        const int row = 90 - r + 1;  // tile row 1 is the north row, our row NumRow
        double z;
        const bool found = grid.Node(row, c, z);
        const std::int16_t s = sample(r, c);
        ASSERT_EQ(found, s != -9999) << "tile " << r << "," << c;
        if (found) {
          ASSERT_EQ(z, s) << "tile " << r << "," << c;
          ++values;
        } else {
          ++blanks;
        }
        // A point a quarter step inside the sample's cell finds the same node.
        double zxy;
        ASSERT_EQ(grid.NodeXY(ulx + (c - 1) * step + step / 4, uly - (r - 1) * step + step / 4, zxy), found);
        if (found) {
          ASSERT_EQ(zxy, z);
        }
      }
    }
    EXPECT_GT(values, 1000);
    EXPECT_GT(blanks, 0);
    grid.CloseGSGrid();
  }
}

}  // namespace

}  // namespace orolith
