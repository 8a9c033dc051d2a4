// "Output grid..." on the real window: the UTM zone named for the window as
// the edges move, the projected grid's footprint drawn on the preview, the
// choice kept through a restart, and the refusals told in boxes with nothing
// written. That its conversions write what the tool writes is tested with
// the tool (TargetGridToolTest).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>

#include "app/gui/OutputGridDialog.h"
#include "app/gui/TilePreview.h"
#include "app/qt/ProgramSettings.h"
#include "conversion/gdal/TargetGridStage.h"
#include "platform/gui/QtDialogs.h"
#include "tests/support/TileSetGenerator.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

using test::kSampleTileDir;

// Opens "Output grid...": look runs on the dialog while it is up, and what
// it returns closes it.
void RunDialog(TForm1& form, const std::function<int(OutputGridDialog&)>& look) {
  bool shown = false;
  SetModalRunner([&](QDialog& d) {
    shown = true;
    return look(dynamic_cast<OutputGridDialog&>(d));
  });
  form.OutputGrid1Click();
  SetModalRunner({});
  EXPECT_TRUE(shown);
}

// The dialog filled by fill, then OK pressed: the dialog's answer.
int Choose(TForm1& form, const std::function<void(OutputGridDialog&)>& fill) {
  int answer = QDialog::Rejected;
  RunDialog(form, [&](OutputGridDialog& d) {
    fill(d);
    d.accept();
    answer = d.result();
    return answer;
  });
  return answer;
}

void ChooseUtm(OutputGridDialog& d) { d.Crs->setCurrentIndex(OutputGridDialog::kUtmCrs); }

int Pixels(const QImage& shown, Rgb colour) {
  int count = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) count += shown.pixel(x, y) == QColor::fromRgb(colour).rgb();
  return count;
}

class OutputGridWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    LoadTile(kSampleTileDir);
  }
  void TearDown() override {
    SetModalRunner({});
    WindowFixture::TearDown();
  }
  std::string Command() const { return form.OutputGrid1->text().toStdString(); }
};

TEST_F(OutputGridWindow, TheZoneIsNamedForTheWindowAsItsEdgesMove) {
  EXPECT_EQ(Command(), "&Output grid: the source's latitude/longitude...");
  // The tile's west lies in zone 31 (0 to 6 E), its east in zone 32.
  form.WriteEdges({50.1f, 49.5f, 5.75f, 5.95f});
  RunDialog(form, [](OutputGridDialog& d) {
    EXPECT_EQ(d.Crs->itemText(OutputGridDialog::kUtmCrs), "UTM zone 31N (EPSG:32631)");
    EXPECT_EQ(d.Crs->currentIndex(), OutputGridDialog::kOwnCrs);
    EXPECT_EQ(d.SpacingUnit->text(), "degrees");
    ChooseUtm(d);
    // 30" of latitude is 926 m: the default rounds it.
    EXPECT_EQ(d.Spacing->placeholderText(), "1000 (default)");
    EXPECT_EQ(d.SpacingUnit->text(), "metres");
    EXPECT_EQ(d.Method->itemText(0), "Default (bilinear)");
    d.accept();
    return d.result();
  });
  EXPECT_EQ(form.CurrentOutputChoice().Crs, CrsChoice::Utm);
  EXPECT_EQ(Command(), "&Output grid: UTM zone 31N (EPSG:32631)...");

  // Typed into the edits, each write names the zone of the window it makes.
  form.seLon2->SetValue(6.5f);
  EXPECT_EQ(Command(), "&Output grid: UTM zone 32N (EPSG:32632)...");  // centre 6.125
  form.seLon1->SetValue(5.2f);  // held to the tile's west edge; centre about 6.1
  EXPECT_EQ(Command(), "&Output grid: UTM zone 32N (EPSG:32632)...");
  form.seLon2->SetValue(5.9f);
  EXPECT_EQ(Command(), "&Output grid: UTM zone 31N (EPSG:32631)...");
  RunDialog(form, [](OutputGridDialog& d) {
    EXPECT_EQ(d.Crs->itemText(OutputGridDialog::kUtmCrs), "UTM zone 31N (EPSG:32631)");
    EXPECT_EQ(d.Crs->currentIndex(), OutputGridDialog::kUtmCrs);
    return QDialog::Rejected;
  });
  EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(OutputGridWindow, ThePreviewOutlinesTheProjectedGrid) {
  form.TilePreview1Click();
  TilePreviewView* view = form.Preview()->View();
  form.Preview()->resize(700, 560);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->HasImage(); }, 20000));
  QCoreApplication::processEvents();
  EXPECT_EQ(Pixels(view->grab().toImage(), kFootprintColour), 0);

  form.WriteEdges({50.0f, 49.6f, 5.9f, 6.3f});
  ASSERT_EQ(Choose(form, [](OutputGridDialog& d) {
              ChooseUtm(d);
              d.Spacing->setText("5000");
            }),
            QDialog::Accepted);
  QCoreApplication::processEvents();
  const QImage shown = view->grab().toImage();
  EXPECT_GT(Pixels(shown, kFootprintColour), 100);
  // Along the footprint's sides, between its dashes: most of its points lie
  // within a pixel of its colour.
  const std::vector<GeoPoint> footprint = TargetGridOutline(
      PlanConversion({TileSet::SingleTile(form.TileHeader, form.TileFilePath), form.EdgeValues(), std::nullopt, {}})
          .Grid,
      {"utm", 5000.0, std::nullopt});
  ASSERT_GT(footprint.size(), 64u);
  int near = 0;
  for (const GeoPoint& p : footprint) {
    const QPoint at = QPointF(view->XOfLongitude(p.Longitude), view->YOfLatitude(p.Latitude)).toPoint();
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
      for (int dy = -1; dy <= 1 && !found; ++dy)
        found = shown.rect().contains(at + QPoint(dx, dy)) &&
                shown.pixel(at + QPoint(dx, dy)) == QColor::fromRgb(kFootprintColour).rgb();
    near += found;
  }
  EXPECT_GT(near, static_cast<int>(footprint.size()) / 2);
  // A window moved takes its footprint along; back on the source's lattice
  // there is none.
  form.seLat1->SetValue(49.9f);
  QCoreApplication::processEvents();
  EXPECT_NE(view->grab().toImage(), shown);
  Choose(form, [](OutputGridDialog& d) {
    d.Crs->setCurrentIndex(OutputGridDialog::kOwnCrs);
    d.Spacing->clear();
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(Pixels(view->grab().toImage(), kFootprintColour), 0);
}

TEST_F(OutputGridWindow, TheChoiceSurvivesARestart) {
  const std::string file = tmp / "settings.ini";
  OutputChoice chosen;
  {
    ProgramSettings settings(QString::fromStdString(file));
    TForm1 first;
    first.UseSettings(&settings);
    test::LoadTile(first, kSampleTileDir);
    ASSERT_EQ(Choose(first,
                     [](OutputGridDialog& d) {
                       d.Crs->setCurrentIndex(OutputGridDialog::kTypedCrs);
                       d.TypedCrs->setText("EPSG:3035");
                       d.Spacing->setText("500");
                       d.Method->setCurrentIndex(1 + static_cast<int>(Resampling::Cubic));
                       d.HeightsFrom->setCurrentIndex(OutputGridDialog::kEgm96);
                       d.HeightsTo->setCurrentIndex(OutputGridDialog::kEllipsoid);
                     }),
              QDialog::Accepted);
    chosen = first.CurrentOutputChoice();
    first.close();
  }
  EXPECT_EQ(chosen.Crs, CrsChoice::Typed);
  EXPECT_EQ(chosen.TypedCrs, "EPSG:3035");
  EXPECT_EQ(chosen.Spacing, 500.0);
  EXPECT_EQ(chosen.Method, Resampling::Cubic);
  EXPECT_EQ(chosen.HeightsFrom, "egm96");
  EXPECT_EQ(chosen.HeightsTo, "ellipsoid");

  ProgramSettings settings(QString::fromStdString(file));
  TForm1 second;
  second.UseSettings(&settings);
  EXPECT_EQ(second.CurrentOutputChoice(), chosen);
  test::LoadTile(second, kSampleTileDir);
  EXPECT_EQ(second.OutputGrid1->text().toStdString(), "&Output grid: EPSG:3035, heights to ellipsoid...");
  RunDialog(second, [](OutputGridDialog& d) {
    EXPECT_EQ(d.Crs->currentIndex(), OutputGridDialog::kTypedCrs);
    EXPECT_EQ(d.TypedCrs->text(), "EPSG:3035");
    EXPECT_EQ(d.Spacing->text(), "500");
    EXPECT_EQ(d.Method->currentText(), "cubic");
    EXPECT_EQ(d.HeightsFrom->currentIndex(), OutputGridDialog::kEgm96);
    EXPECT_EQ(d.HeightsTo->currentIndex(), OutputGridDialog::kEllipsoid);
    return QDialog::Rejected;
  });
  EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
}

TEST_F(OutputGridWindow, ADialogRefusalKeepsItUpAndTheChoiceAsItWas) {
  const OutputChoice before = form.CurrentOutputChoice();
  const struct {
    const char* name;
    std::function<void(OutputGridDialog&)> fill;
    const char* says;
  } cases[] = {
      {"unknown system",
       [](OutputGridDialog& d) {
         d.Crs->setCurrentIndex(OutputGridDialog::kTypedCrs);
         d.TypedCrs->setText("EPSG:999999");
       },
       "EPSG:999999"},
      {"nothing typed", [](OutputGridDialog& d) { d.Crs->setCurrentIndex(OutputGridDialog::kTypedCrs); },
       "EPSG code"},
      {"spacing 0",
       [](OutputGridDialog& d) {
         ChooseUtm(d);
         d.Spacing->setText("0");
       },
       "The spacing 0 is not a distance greater than 0"},
      {"spacing no number", [](OutputGridDialog& d) { d.Spacing->setText("1 km"); }, "\"1 km\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t boxes = dialogs.Boxes().size();
    EXPECT_EQ(Choose(form, c.fill), QDialog::Rejected);
    ASSERT_EQ(dialogs.Boxes().size(), boxes + 1);
    EXPECT_EQ(dialogs.Boxes().back().kind, "error");
    EXPECT_NE(dialogs.Boxes().back().text.find(c.says), std::string::npos) << dialogs.Boxes().back().text;
    EXPECT_EQ(form.CurrentOutputChoice(), before);
  }

  // A geoid grid chosen by file that is not there: the box names it.
  const std::string missing = tmp / "no-such-geoid.tif";
  dialogs.openAnswers.push_back(missing);
  const std::size_t boxes = dialogs.Boxes().size();
  EXPECT_EQ(Choose(form,
                   [&](OutputGridDialog& d) {
                     QTest::keyClick(d.HeightsTo, Qt::Key_End);
                     EXPECT_EQ(d.HeightsTo->currentText().toStdString(), missing);
                   }),
            QDialog::Rejected);
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].folderKey, "GeoidGrid");
  ASSERT_EQ(dialogs.Boxes().size(), boxes + 1);
  EXPECT_NE(dialogs.Boxes().back().text.find(missing), std::string::npos) << dialogs.Boxes().back().text;
  EXPECT_EQ(form.CurrentOutputChoice(), before);
  // The file dialog cancelled, the list shows what it showed.
  RunDialog(form, [](OutputGridDialog& d) {
    QTest::keyClick(d.HeightsTo, Qt::Key_End);
    EXPECT_EQ(d.HeightsTo->currentIndex(), OutputGridDialog::kDefaultHeights);
    return QDialog::Rejected;
  });
}

TEST_F(OutputGridWindow, AConversionRefusedWritesNothing) {
  // Two metres over the tile's 60 km: more columns than a Surfer 6 grid holds.
  ASSERT_EQ(Choose(form,
                   [](OutputGridDialog& d) {
                     ChooseUtm(d);
                     d.Spacing->setText("2");
                   }),
            QDialog::Accepted);
  ASSERT_TRUE(ConvertToGrid(tmp / "fine.grd"));
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_NE(dialogs.Errors()[0].find("at a spacing of 2"), std::string::npos) << dialogs.Errors()[0];
  EXPECT_FALSE(std::filesystem::exists(tmp / "fine.grd"));
  EXPECT_TRUE(Unlocked());
}

// A window half round the globe reaches far past any zone's meridian: told
// before a file is asked for.
TEST(OutputGridWindowWide, AWindowTooWideForItsZoneIsRefusedBeforeAFileIsChosen) {
  test::ScriptedDialogs dialogs;
  test::TempDir tmp;
  bench::WriteGlobalSet(tmp / "WORLD", 2, [](int r, int c) { return 100 + r + c; });
  TForm1 form;
  test::LoadTile(form, tmp / "WORLD");
  form.WriteEdges({40.0f, 20.0f, -30.0f, 60.0f});
  ASSERT_EQ(Choose(form, ChooseUtm), QDialog::Accepted);
  test::TriggerFromEventLoop(form.ToGSGrid1);
  ASSERT_TRUE(test::WaitForConversion(form));
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_NE(dialogs.Errors()[0].find("central meridian"), std::string::npos) << dialogs.Errors()[0];
  EXPECT_TRUE(dialogs.fileDialogs.empty());
  EXPECT_TRUE(test::Unlocked(form));
}

}  // namespace
}  // namespace orolith
