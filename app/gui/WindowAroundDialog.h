// "Window around point": the window to convert given as a centre and a size
// rather than four edges. Every field is read as it is typed; a field that
// does not read is marked and says why, and OK waits until all of them read
// and the window holds samples of the tile.
#pragma once

#include <QDialog>
#include <optional>

#include "sources/TileHeader.h"
#include "app/WindowAround.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orolith {

class WindowAroundDialog : public QDialog {
  Q_OBJECT
 public:
  // What the fields hold, kept by the main window from one use to the next.
  struct Entries {
    QString latitude, longitude;
    QString width = "20", height = "20", radius = "10";
    SizeUnit unit = SizeUnit::Kilometres;
    bool byRadius = false;
  };

  WindowAroundDialog(const DemTileHeader& header, const WindowFrame& frame, const Entries& entries, QWidget* parent);

  Entries CurrentEntries() const;
  // The window the fields give; set whenever OK is enabled.
  const std::optional<TileWindow>& Result() const { return result_; }
  QPushButton* OkButton() const;
  // Why a field is marked; empty while it reads.
  QString ProblemOf(const QLineEdit* field) const;

  QLineEdit* Latitude;
  QLineEdit* Longitude;
  QRadioButton* BySize;
  QLineEdit* WidthEdit;
  QLineEdit* HeightEdit;
  QComboBox* Unit;
  QRadioButton* ByRadius;
  QLineEdit* RadiusEdit;
  QLabel* Outcome;  // the rows and columns taken, or why none
  QLabel* Help;
  QDialogButtonBox* Buttons;

 private:
  // A field with the line under it that says why it does not read.
  QLineEdit* AddField(QFormLayout* form, const QString& label);
  void AddProblemLine(QFormLayout* form, QLineEdit* field);
  void Mark(QLineEdit* field, const std::string& problem);
  void Revalidate();

  DemTileHeader header_;
  WindowFrame frame_;
  std::optional<TileWindow> result_;
};

}  // namespace orolith
