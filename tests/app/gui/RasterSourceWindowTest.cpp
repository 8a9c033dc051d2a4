// The window with today's tiles, loaded as a user loads them: a Copernicus
// set across 50 N, a zipped SRTM tile and a netCDF file; the preview draws
// them, and floating-point heights keep their decimals in the summary, the
// text and the preview's status line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <filesystem>

#include "app/gui/ReadingMenu.h"
#include "app/gui/TilePreview.h"
#include "app/gui/TilePreviewView.h"
#include "tests/sources/gdal/RasterTestFiles.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;

class RasterSourceWindow : public test::WindowFixture<> {
 protected:
  TilePreviewWindow* OpenPreview() {
    form.TilePreview1Click();
    TilePreviewWindow* preview = form.Preview();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->View()->HasImage(); }, 20000));
    return preview;
  }
  // The preview's status line with the mouse on sample (r, k), 1-based,
  // once the height there is known.
  std::string StatusAt(TilePreviewWindow& preview, int r, int k) {
    TilePreviewView* view = preview.View();
    const double s = view->Scale();
    const QPointF at = view->TileOrigin() + QPointF((k - 0.5) * s, (r - 0.5) * s);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.StatusLine()->text().contains("Height"); }, 20000));
    // Shown whole, and so would the widest line of this source be.
    QApplication::processEvents();
    const QLabel& line = *preview.StatusLine();
    const bool floats = form.LoadedSet()->Heights() == HeightType::Float32;
    EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()), line.contentsRect().width());
    EXPECT_LE(line.fontMetrics().horizontalAdvance(TilePreviewView::WidestStatus(form.TileHeader, floats)), line.contentsRect().width());
    return line.text().toStdString();
  }
  // The summary shows whole, in its panel above the selection size.
  void ExpectSummaryFits() {
    const QRect summary(form.Label1->mapTo(form.Panel1, QPoint(0, 0)), form.Label1->size());
    EXPECT_TRUE(form.Panel1->contentsRect().contains(summary));
    EXPECT_LE(summary.bottom(), form.Label2->y());
    const QLabel& label = *form.Label1->Label();
    const QSize needed = QFontMetrics(label.font()).size(0, label.text());
    EXPECT_LE(needed.width(), label.width());
    EXPECT_LE(needed.height(), label.height());
  }
};

// Four tiles as Copernicus names and lays them out, their blocks unwritten
// (they read as 0): the set comes from the names, the summary says which
// tiles are resampled, and the preview draws it.
TEST_F(RasterSourceWindow, CopernicusSetAcrossFiftyNorth) {
  GDALAllRegister();
  const std::string set = tmp / "COP";
  fs::create_directories(set);
  for (int lat : {49, 50})
    for (int lon : {6, 7}) {
      char name[64];
      std::snprintf(name, sizeof name, "Copernicus_DSM_COG_10_N%02d_00_E%03d_00_DEM.tif", lat, lon);
      const int cols = lat >= 50 ? 2400 : 3600;
      CPLStringList options;
      options.AddString("TILED=YES");
      options.AddString("SPARSE_OK=TRUE");
      options.AddString("COMPRESS=DEFLATE");
      GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
          (set + "/" + name).c_str(), cols, 3600, 1, GDT_Float32, options.List());
      ASSERT_TRUE(ds);
      double gt[6] = {lon - 0.5 / cols, 1.0 / cols, 0, lat + 1 + 0.5 / 3600, 0, -1.0 / 3600};
      ds->SetGeoTransform(gt);
      OGRSpatialReference crs;
      crs.importFromEPSG(4326);
      ds->SetSpatialRef(&crs);
      GDALClose(ds);
    }
  LoadTile(set);
  ASSERT_TRUE(TileShown());
  const std::string& summary = form.Label1->Caption();
  EXPECT_NE(summary.find("Num row               7200\r"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Brackcode             -32767\r"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Step longitude        0.000277777777777778 deg\r"), std::string::npos) << summary;
  EXPECT_NE(summary.find("2 tiles resampled from 1\" x 1.5\"\r"), std::string::npos) << summary;
  EXPECT_EQ(form.lblTiles->text(), "4 tiles");
  ExpectSummaryFits();
  EXPECT_TRUE(OpenPreview()->View()->HasImage());
}

// A zipped SRTM tile, read inside its archive: loaded, drawn, its heights
// under the mouse.
TEST_F(RasterSourceWindow, ZippedSrtmTile) {
  bench::WriteSrtmFile(tmp / "N49E006.hgt", 1201, [](int r, int k) { return (r * 7 + k) % 900; });
  const std::string zip = tmp / "N49E006.SRTMGL1.hgt.zip";
  test::WriteZip(zip, {{"N49E006.hgt", test::ReadFile(tmp / "N49E006.hgt")}});
  fs::remove(tmp / "N49E006.hgt");
  LoadTile(zip);
  ASSERT_TRUE(TileShown());
  EXPECT_NE(form.Label1->Caption().find("Num row               1201\r"), std::string::npos);
  EXPECT_EQ(form.lblTiles->text(), "1 tile");
  TilePreviewWindow* preview = OpenPreview();
  EXPECT_NE(StatusAt(*preview, 3, 5).find("Row 3   Column 5   Height 26"), std::string::npos);
}

// A netCDF file of floating-point heights: the text keeps their decimals,
// and so does the preview's status line.
TEST_F(RasterSourceWindow, NetCdfFileWithDecimals) {
  GDALAllRegister();
  GDALDataset* mem = GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 4, 3, 1, GDT_Float32, nullptr);
  double gt[6] = {5.875, 0.25, 0, 50.125, 0, -0.25};  // samples at 6 .. 6.75 E, 50 .. 49.5 N
  mem->SetGeoTransform(gt);
  OGRSpatialReference crs;
  crs.importFromEPSG(4326);
  mem->SetSpatialRef(&crs);
  std::vector<float> z{312.47f, 1.5f, 2, 3, 4.75f, 5, 6, 7, 8, 9, 10, 0.25f};
  ASSERT_EQ(mem->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 3, z.data(), 4, 3, GDT_Float32, 0, 0), CE_None);
  const std::string nc = tmp / "heights.nc";
  GDALDataset* out = GetGDALDriverManager()->GetDriverByName("netCDF")->CreateCopy(nc.c_str(), mem, FALSE, nullptr,
                                                                                   nullptr, nullptr);
  ASSERT_TRUE(out);
  GDALClose(out);
  GDALClose(mem);

  LoadTile(nc);
  ASSERT_TRUE(TileShown());
  EXPECT_NE(form.Label1->Caption().find("Upper left latitude   50 deg\r"), std::string::npos)
      << form.Label1->Caption();
  // Every second row (the input boxes' step 1), every column.
  dialogs.inputAnswers = {std::string("1"), std::string("0")};
  ConvertToText(tmp / "heights.txt");
  EXPECT_TRUE(dialogs.Errors().empty());
  EXPECT_EQ(test::ReadFile(tmp / "heights.txt"), "49.75,6,4.75\r\n49.75,6.25,5\r\n49.75,6.5,6\r\n49.75,6.75,7\r\n");
  TilePreviewWindow* preview = OpenPreview();
  EXPECT_NE(StatusAt(*preview, 1, 1).find("Height 312.47"), std::string::npos);
  EXPECT_NE(StatusAt(*preview, 1, 2).find("Height 1.5"), std::string::npos);
}

// The resampling and sea level chosen in the "Convert" menu are how the
// conversions read the set: a fine tile and a coarse one south of it, 16-bit.
TEST_F(RasterSourceWindow, ResamplingChosenInTheMenu) {
  const std::string set = tmp / "SET";
  fs::create_directories(set);
  DemTileHeader fine = bench::HeaderAt(4, 8, 10, 5, 0.25), coarse = bench::HeaderAt(2, 4, 9, 5, 0.5);
  bench::WriteTileFiles(set + "/A.hdr", set + "/A.dem", fine, [](int, int) { return 1; });
  bench::WriteTileFiles(set + "/B.hdr", set + "/B.dem", coarse, [](int r, int k) { return 100 * r + 10 * k; });
  LoadTile(set);
  ASSERT_TRUE(TileShown());
  EXPECT_NE(form.Label1->Caption().find("1 tile resampled from 1800\" x 1800\"\r"), std::string::npos);
  form.Reading1->Bilinear->trigger();
  form.Reading1->SeaLevel->trigger();
  dialogs.inputAnswers = {std::string("1"), std::string("0")};  // every second row, every column
  ConvertToText(tmp / "out.txt");
  const std::string text = test::ReadFile(tmp / "out.txt");
  // Box row 5 (8.75 N) lies half way between B's rows: (150 + 250) / 2 at
  // its first column (5 E, B's first), the mean of B's first column's rows.
  EXPECT_NE(text.find("8.75,5,160\r\n"), std::string::npos) << text;
  // West of A and north of B no tile lies: sea level.
  EXPECT_NE(text.find("9.75,4.75,0\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace orolith
