// "Convert > Products...": one dialog for every product of the window: the
// product, the parameters it takes (the others hidden), and the file it is
// written to. OK reads the fields (ProductChoice.h); a field that does not
// read or lies out of range is told in an error box and the dialog stays,
// and a file already there is replaced only when the user says so.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "app/ProductChoice.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace orolith {

class ProductsDialog : public QDialog {
  Q_OBJECT
 public:
  ProductsDialog(const ProductEntries& entries, QWidget* parent);

  ProductEntries CurrentEntries() const;
  // The product OK was given for; set once the dialog is accepted.
  const std::optional<ProductRequest>& Result() const { return result_; }
  // Whether the row of field is shown for the product chosen.
  bool RowShown(const QWidget* field) const;

  QComboBox* Product;
  QLineEdit* Azimuth;
  QLineEdit* Altitude;
  QLineEdit* ZFactor;
  QComboBox* SlopeUnit;  // degrees, percent
  QLineEdit* Interval;
  QLineEdit* Offset;
  QComboBox* Palette;  // editable: grey, the named palettes, or stops typed
  QLineEdit* File;
  QPushButton* Browse;
  QDialogButtonBox* Buttons;

  // OK, as its button gives it.
  void Ok();
  // "Browse...": the save dialog for the product's files.
  void BrowseClick();

 private:
  void ShowRowsOf(ProductKind kind);
  ProductKind Kind() const;
  std::string PaletteText() const;

  QFormLayout* form_;
  std::optional<ProductRequest> result_;
  std::string confirmed_;  // the file the save dialog asked to replace
};

}  // namespace orolith
