// "Output grid...": the coordinate system, spacing and resampling of the
// grid every conversion of the window writes, and the heights' reference
// before and after, in one dialog. The UTM zone is named for the window as
// it stands; defaults are shown as such (an empty spacing, the first entry
// of each list), so that they follow the window and the tile. OK checks
// what does not depend on the window (a coordinate system GDAL builds, a
// spacing greater than 0, the geoids PROJ has) and keeps the dialog up with
// the reason in an error box until it holds.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "app/OutputChoice.h"
#include "conversion/Grid.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace orolith {

class OutputGridDialog : public QDialog {
  Q_OBJECT
 public:
  struct Context {
    // The grid the conversions take from the source now, before any target;
    // unset while the window holds none.
    std::optional<GridGeometry> Window;
    // What the source's heights lie above: "EGM96".
    std::string OwnHeights;
    // Raises an Error saying why a choice cannot be converted.
    std::function<void(const OutputChoice&)> Check;
  };

  OutputGridDialog(const OutputChoice& choice, Context context, QWidget* parent);

  // What the fields hold; an Error when the spacing is no number.
  OutputChoice CurrentChoice() const;

  // The list entries, in order.
  enum CrsEntry { kOwnCrs, kUtmCrs, kTypedCrs };
  enum HeightEntry { kDefaultHeights, kEgm96, kEgm2008, kEllipsoid, kGeoidGrid };

  QComboBox* Crs;
  QLineEdit* TypedCrs;
  QLineEdit* Spacing;
  QLabel* SpacingUnit;
  QComboBox* Method;  // first the default, then ResamplingNames()
  QComboBox* HeightsFrom;
  QComboBox* HeightsTo;
  QDialogButtonBox* Buttons;

  void accept() override;

 private:
  void CrsChanged();
  // A geoid grid file asked for when its entry is chosen; cancelled, the
  // list goes back to what it showed.
  void GridChosen(QComboBox* list, int& shown);
  void SetHeights(QComboBox* list, const std::optional<std::string>& word);
  static std::optional<std::string> HeightsWord(const QComboBox* list);

  // The spacing a projected grid gets when none is typed.
  QString DefaultSpacing() const;

  Context context_;
  int fromShown_ = 0, toShown_ = 0;
};

}  // namespace orolith
