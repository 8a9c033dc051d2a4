// The save dialog that offers several formats: the filter shown first, the
// extension a name typed without one gets, and the filter reported back.
#include <gtest/gtest.h>

#include <QFileDialog>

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

}  // namespace
}  // namespace orolith
