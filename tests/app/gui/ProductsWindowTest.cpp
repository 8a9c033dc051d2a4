// "Convert > Products..." on the real window: the dialog shows the fields of
// the product chosen, refuses what does not read in the window's error boxes
// and stays, asks before replacing a file; the product runs as every
// conversion of the window runs, after the outline's mask; the fields come
// back the next time and in the next run.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/gui/OutputGridDialog.h"
#include "app/gui/ProductsDialog.h"
#include "app/qt/ProgramSettings.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

using test::kArcSeconds30;
using test::kSampleTileDir;
using test::kSampleTileNorth;
using test::kSampleTileWest;

class ProductsWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    LoadTile(kSampleTileDir);
    SelectIndices(46, 71, 21, 61);  // 25 rows x 40 columns of nodes, heights in every one
  }
  void TearDown() override {
    SetModalRunner({});
    WindowFixture::TearDown();
  }

  // "Products..." with fill run on the dialog while it is up; its answer
  // closes it. Waits for the conversion it starts. Whether it was shown.
  bool RunProducts(const std::function<int(ProductsDialog&)>& fill) {
    bool shown = false;
    SetModalRunner([&](QDialog& d) {
      shown = true;
      return fill(dynamic_cast<ProductsDialog&>(d));
    });
    form.Products1->trigger();
    EXPECT_TRUE(test::WaitForConversion(form));
    return shown;
  }

  // OK clicked as the user clicks it: the dialog's answer after it.
  static int ClickOk(ProductsDialog& d) {
    QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return d.result();
  }

  static void Choose(ProductsDialog& d, ProductKind kind) {
    d.Product->setCurrentIndex(d.Product->findData(static_cast<int>(kind)));
  }

  std::string Info(const char* tool, const std::string& file) {
    return test::RunGdal(tool, std::string(tool) == "ogrinfo" ? QStringList{"-so", "-al", QString::fromStdString(file)}
                                                              : QStringList{QString::fromStdString(file)});
  }
};

TEST_F(ProductsWindow, EachProductShowsItsFieldsAndIsWrittenForTheWindow) {
  const struct {
    ProductKind kind;
    const char* file;
    std::vector<QLineEdit* ProductsDialog::*> shown;
    const char* tool;
    const char* reported;
  } cases[] = {
      {ProductKind::Hillshade, "h.tif",
       {&ProductsDialog::Azimuth, &ProductsDialog::Altitude, &ProductsDialog::ZFactor}, "gdalinfo", "Size is 40, 25"},
      {ProductKind::Slope, "s.asc", {}, "gdalinfo", "Size is 40, 25"},
      {ProductKind::Contours, "c.geojson", {&ProductsDialog::Interval, &ProductsDialog::Offset}, "ogrinfo",
       "ELEV: Real"},
      {ProductKind::Overlay, "o.kmz",
       {&ProductsDialog::Azimuth, &ProductsDialog::Altitude, &ProductsDialog::ZFactor}, "gdalinfo",
       "ColorInterp=Alpha"},
  };
  int runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string out = tmp / c.file;
    ASSERT_TRUE(RunProducts([&](ProductsDialog& d) {
      Choose(d, c.kind);
      for (QLineEdit* ProductsDialog::*field :
           {&ProductsDialog::Azimuth, &ProductsDialog::Altitude, &ProductsDialog::ZFactor, &ProductsDialog::Interval,
            &ProductsDialog::Offset}) {
        const bool expected = std::find(c.shown.begin(), c.shown.end(), field) != c.shown.end();
        EXPECT_EQ(d.RowShown(d.*field), expected) << (d.*field)->text().toStdString();
      }
      EXPECT_EQ(d.RowShown(d.SlopeUnit), c.kind == ProductKind::Slope);
      EXPECT_EQ(d.RowShown(d.Palette), c.kind == ProductKind::Overlay);
      d.Interval->setText("100");
      d.File->setText(QString::fromStdString(out));
      return ClickOk(d);
    }));
    ++runs;
    EXPECT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
    EXPECT_EQ(dialogs.Beeps(), 3 * runs);
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(form.StatusPanel(0).toStdString(), out);
    const std::string info = Info(c.tool, out);
    EXPECT_NE(info.find(c.reported), std::string::npos) << info;
  }
}

TEST_F(ProductsWindow, RefusalsKeepTheDialogAndAFileIsReplacedOnlyWhenAsked) {
  const std::string out = tmp / "relief.tif";
  test::WriteFile(out, "earlier");
  ASSERT_TRUE(RunProducts([&](ProductsDialog& d) {
    Choose(d, ProductKind::Hillshade);
    d.File->setText(QString::fromStdString(out));
    d.Altitude->setText("95");
    EXPECT_NE(ClickOk(d), QDialog::Accepted);
    d.Altitude->setText("4O");
    EXPECT_NE(ClickOk(d), QDialog::Accepted);
    d.Altitude->setText("40");
    // The file is there: kept the first time, replaced the second.
    dialogs.choiceAnswers = {1, 0};
    EXPECT_NE(ClickOk(d), QDialog::Accepted);
    return ClickOk(d);
  }));
  EXPECT_EQ(dialogs.Errors(), (std::vector<std::string>{"The sun's altitude must lie between 0 and 90 degrees, not 95",
                                                        "The sun's altitude must be a number, not \"4O\""}));
  EXPECT_EQ(dialogs.choicesOffered.size(), 2u);
  EXPECT_NE(Info("gdalinfo", out).find("Type=Byte"), std::string::npos);

  // Cancelled: nothing runs. A window turned inside out is refused before
  // the dialog.
  EXPECT_TRUE(RunProducts([](ProductsDialog&) { return QDialog::Rejected; }));
  EXPECT_EQ(dialogs.Beeps(), 3);
  form.seLat2->SetValue(static_cast<float>(kSampleTileNorth - 10 * kArcSeconds30));
  EXPECT_FALSE(RunProducts([](ProductsDialog&) { return QDialog::Accepted; }));
  EXPECT_EQ(dialogs.Errors().back(), "Range check error");
  EXPECT_TRUE(Unlocked());
}

TEST_F(ProductsWindow, TheProductIsCutToTheOutline) {
  // A triangle over the window's south-west half.
  const std::string outline = tmp / "half.geojson";
  const double n = kSampleTileNorth - 45.5 * kArcSeconds30, s = kSampleTileNorth - 70.5 * kArcSeconds30;
  const double w = kSampleTileWest + 20.5 * kArcSeconds30, e = kSampleTileWest + 60.5 * kArcSeconds30;
  test::WriteFile(outline, R"({"type":"Polygon","coordinates":[[[)" + std::to_string(w) + "," + std::to_string(n) +
                               "],[" + std::to_string(e) + "," + std::to_string(s) + "],[" + std::to_string(w) +
                               "," + std::to_string(s) + "],[" + std::to_string(w) + "," + std::to_string(n) +
                               "]]]}");
  dialogs.openAnswers.push_back(outline);
  form.OpenOutline1Click();
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
  const std::string out = tmp / "cut.asc";
  ASSERT_TRUE(RunProducts([&](ProductsDialog& d) {
    Choose(d, ProductKind::Slope);
    d.File->setText(QString::fromStdString(out));
    return ClickOk(d);
  }));
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
  // The ASCII grid's rows: the north-east corner, outside the outline, has
  // no slope; the south-west one, inside, has (the tile has heights at both).
  std::ifstream in(out);
  std::string line, first, last;
  while (std::getline(in, line))
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-' || line[0] == ' ')) {
      if (first.empty()) first = line;
      last = line;
    }
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.substr(first.rfind(' ') + 1).find("-9999"), std::string::npos) << first;
  EXPECT_EQ(last.substr(0, last.find(' ')).find("-9999"), std::string::npos) << last;
}

// With a UTM output grid chosen, the shaded relief lies on that grid.
TEST_F(ProductsWindow, TheProductIsMadeOnTheOutputGrid) {
  SetModalRunner([](QDialog& d) {
    auto& grid = dynamic_cast<OutputGridDialog&>(d);
    grid.Crs->setCurrentIndex(OutputGridDialog::kUtmCrs);
    grid.accept();
    return grid.result();
  });
  form.OutputGrid1Click();
  const std::string out = tmp / "utm.tif";
  ASSERT_TRUE(RunProducts([&](ProductsDialog& d) {
    Choose(d, ProductKind::Hillshade);
    d.File->setText(QString::fromStdString(out));
    return ClickOk(d);
  }));
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors().front();
  const std::string info = Info("gdalinfo", out);
  EXPECT_NE(info.find("UTM zone 32N"), std::string::npos) << info;
  EXPECT_NE(info.find("Type=Byte"), std::string::npos) << info;
}

TEST_F(ProductsWindow, TheFieldsComeBackNowAndInTheNextRun) {
  const QString settingsFile = QString::fromStdString(tmp / "Orolith.conf");
  const std::string out = tmp / "lines.tif";
  ProductEntries given;
  {
    ProgramSettings settings(settingsFile);
    form.UseSettings(&settings);
    ASSERT_TRUE(RunProducts([&](ProductsDialog& d) {
      d.File->setText(QString::fromStdString(out));
      d.Interval->setText("75");
      d.Offset->setText("5");
      // Another product: the file takes its extension.
      Choose(d, ProductKind::Contours);
      EXPECT_EQ(d.File->text().toStdString(), tmp / "lines.gpkg");
      given = d.CurrentEntries();
      return ClickOk(d);
    }));
    EXPECT_TRUE(RunProducts([&](ProductsDialog& d) {
      EXPECT_EQ(d.CurrentEntries(), given);
      return QDialog::Rejected;
    }));
  }
  ProgramSettings again(settingsFile);
  TForm1 next;
  next.UseSettings(&again);
  test::LoadTile(next, kSampleTileDir);
  bool shown = false;
  SetModalRunner([&](QDialog& d) {
    shown = true;
    EXPECT_EQ(dynamic_cast<ProductsDialog&>(d).CurrentEntries(), given);
    return QDialog::Rejected;
  });
  next.Products1Click();
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace orolith
