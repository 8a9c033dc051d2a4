// "To other format..." on the real window: the format chosen in the save
// dialog is the one written, for the window's own rows and columns, and the
// run ends as the grid conversion does (closing the window during a run is
// tried with the grid conversion's). What each format holds is checked
// sample by sample in the export's own tests.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "conversion/SelectionWindow.h"
#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

using test::kArcSeconds30;
using test::kSampleTileDir;
using test::kSampleTileNorth;
using test::kSampleTileWest;

constexpr char kFilter[] =
    "GeoTIFF|*.tif|Cloud-optimised GeoTIFF|*.tif|ESRI ASCII grid|*.asc|Surfer 7 binary grid|*.grd|netCDF|*.nc";

QJsonObject GdalInfo(const std::string& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(test::RunGdal("gdalinfo", {"-json", QString::fromStdString(path)})))
      .object();
}

class RasterConversionWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    LoadTile(kSampleTileDir);
    // Rows 41..60 and columns 31..55: edges half a step inside them.
    form.seLat1->SetValue(static_cast<float>(kSampleTileNorth - 40.5 * kArcSeconds30));
    form.seLat2->SetValue(static_cast<float>(kSampleTileNorth - 60.5 * kArcSeconds30));
    form.seLon1->SetValue(static_cast<float>(kSampleTileWest + 30.5 * kArcSeconds30));
    form.seLon2->SetValue(static_cast<float>(kSampleTileWest + 55.5 * kArcSeconds30));
  }
};

TEST_F(RasterConversionWindow, TheChosenFormatIsWrittenForTheWindow) {
  // GDAL reads a cloud-optimised GeoTIFF as a GeoTIFF that says its layout.
  const struct {
    int filter;
    const char* readBy;
    const char* layout;
    const char* name;
  } cases[] = {{0, "GTiff", "", "w.tif"},
               {1, "GTiff", "COG", "w-cog.tif"},
               {2, "AAIGrid", "", "w.asc"},
               {3, "GS7BG", "", "w.grd"},
               {4, "netCDF", "", "w.nc"}};
  int runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = tmp / c.name;
    ASSERT_TRUE(ConvertToRaster(out, c.filter));
    ++runs;
    EXPECT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
    EXPECT_EQ(dialogs.Beeps(), 3 * runs);
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(form.StatusPanel(0).toStdString(), out);
    // The dialog offers every format and shows the last one chosen first.
    ASSERT_EQ(dialogs.fileDialogs.size(), static_cast<std::size_t>(runs));
    EXPECT_EQ(dialogs.fileDialogs.back().title, "Save As Other Format...");
    EXPECT_EQ(dialogs.fileDialogs.back().filter, kFilter);
    EXPECT_EQ(dialogs.filtersShownFirst.back(), runs == 1 ? 0 : cases[runs - 2].filter);

    const QJsonObject info = GdalInfo(out);
    EXPECT_EQ(info["driverShortName"].toString().toStdString(), c.readBy);
    EXPECT_EQ(info["metadata"]["IMAGE_STRUCTURE"]["LAYOUT"].toString().toStdString(), c.layout);
    const QJsonArray size = info["size"].toArray();
    EXPECT_EQ(size[0].toInt(), 25);  // columns 31..55
    EXPECT_EQ(size[1].toInt(), 20);  // rows 41..60
    // The first pixel's centre on the sample of row 41, column 31.
    const QJsonArray t = info["geoTransform"].toArray();
    EXPECT_NEAR(t[0].toDouble() + t[1].toDouble() / 2, ColumnLongitude(form.TileHeader, 31), 1e-9);
    EXPECT_NEAR(t[3].toDouble() + t[5].toDouble() / 2, RowLatitude(form.TileHeader, 41), 1e-9);
  }
}

TEST_F(RasterConversionWindow, CancelledAndRefusedRunsGiveTheWindowBack) {
  ASSERT_TRUE(ConvertToRaster(std::nullopt, 0));
  EXPECT_TRUE(Unlocked());
  EXPECT_TRUE(dialogs.Errors().empty());

  // Inverted window: the grid conversion's range error, no dialog, no file.
  form.seLat2->SetValue(static_cast<float>(kSampleTileNorth - 10 * kArcSeconds30));
  form.ToOtherFormat1Click();
  EXPECT_FALSE(form.ConversionRunning());
  EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Range check error"});
  EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_TRUE(Unlocked());

  // A directory that is not there: GDAL's failure, named, in one box.
  form.seLat2->SetValue(static_cast<float>(kSampleTileNorth - 60.5 * kArcSeconds30));
  const std::string missing = tmp / "none/w.tif";
  ASSERT_TRUE(ConvertToRaster(missing, 0));
  ASSERT_EQ(dialogs.Errors().size(), 2u) << testing::PrintToString(dialogs.Errors());
  EXPECT_NE(dialogs.Errors()[1].find(missing), std::string::npos) << dialogs.Errors()[1];
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 0);
}

}  // namespace
}  // namespace orolith
