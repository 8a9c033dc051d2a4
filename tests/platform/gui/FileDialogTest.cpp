// The save dialog that offers several formats: the filter shown first, the
// extension a name typed without one gets, and the filter reported back; the
// choice among items, by index.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QInputDialog>

#include <string>
#include <vector>

#include "platform/gui/QtDialogs.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

TEST(QtFileDialog, ChosenFilterGivesItsExtensionAndIsReported) {
  test::TempDir tmp;
  QtDialogs dialogs;
  int format = 1;
  FileDialogOptions o;
  o.title = "Save As";
  o.filter = "GeoTIFF|*.tif|ESRI ASCII grid|*.asc|netCDF|*.nc";
  o.defaultExt = "tif";
  o.filterIndex = &format;
  std::vector<QString> shown;
  SetModalRunner([&](QDialog& d) {
    auto& dialog = dynamic_cast<QFileDialog&>(d);
    shown = {dialog.selectedNameFilter(), dialog.defaultSuffix()};
    // The user picks netCDF and types a bare name.
    dialog.selectNameFilter("netCDF (*.nc)");
    emit dialog.filterSelected("netCDF (*.nc)");
    shown.push_back(dialog.defaultSuffix());
    dialog.selectFile(QString::fromStdString(tmp / "lux"));
    return static_cast<int>(QDialog::Accepted);
  });
  const std::optional<std::string> path = dialogs.SaveFile(o);
  SetModalRunner({});
  EXPECT_EQ(shown, (std::vector<QString>{"ESRI ASCII grid (*.asc)", "asc", "nc"}));
  EXPECT_EQ(format, 2);
  EXPECT_EQ(path, tmp / "lux.nc");
}

TEST(QtChoiceDialog, OffersTheItemsAndAnswersTheChosensIndex) {
  QtDialogs dialogs;
  const std::vector<std::string> items{"roads", "basin", "lakes"};
  QStringList offered;
  QString first;
  int accept = QDialog::Accepted;
  SetModalRunner([&](QDialog& d) {
    auto& dialog = dynamic_cast<QInputDialog&>(d);
    offered = dialog.comboBoxItems();
    first = dialog.textValue();
    dialog.setTextValue("lakes");
    return accept;
  });
  const std::optional<std::size_t> chosen = dialogs.ChooseItem("Outline layer", "Layer:", items);
  accept = QDialog::Rejected;
  const std::optional<std::size_t> cancelled = dialogs.ChooseItem("Outline layer", "Layer:", items);
  SetModalRunner({});
  EXPECT_EQ(offered, (QStringList{"roads", "basin", "lakes"}));
  EXPECT_EQ(first, "roads");
  EXPECT_EQ(chosen, 2u);
  EXPECT_FALSE(cancelled);
}

}  // namespace
}  // namespace orolith
