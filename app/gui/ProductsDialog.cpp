/*
 * Builds the products dialog from ProductEntries and reads it back. The constructor creates every
 * field, and ShowRowsOf hides the rows the chosen product does not use, running again whenever the
 * product or palette changes. CurrentEntries gathers the raw texts. Ok hands them to
 * ReadProductEntries and either shows the problem or, after asking about replacing an existing
 * file, stores the request in result_ and accepts. confirmed_ holds the path the save dialog
 * already confirmed, so Ok does not ask about it again.
 */
#include "app/gui/ProductsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "conversion/products/Palette.h"
#include "platform/Dialogs.h"
#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"

namespace orolith {

namespace {

constexpr char kCaption[] = "Products";
constexpr char kGrey[] = "Shaded relief in grey";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ProductsDialog::ProductsDialog(const ProductEntries& entries, QWidget* parent) : QDialog(parent) {
  setObjectName("ProductsDialog");
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  form_ = new QFormLayout;
  layout->addLayout(form_);

  Product = new QComboBox(this);
  // Each entry carries its kind as int data, which Kind() reads back, so the list order need not
  // follow the enum.
  for (const ProductInfo& p : Products()) Product->addItem(p.Title, static_cast<int>(p.Kind));
  form_->addRow("&Product:", Product);
  auto field = [this](const char* label, const std::string& text) {
    auto* edit = new QLineEdit(Q(text), this);
    form_->addRow(label, edit);
    return edit;
  };
  Azimuth = field("Sun's &azimuth (degrees from north):", entries.azimuth);
  Altitude = field("Sun's a&ltitude (degrees):", entries.altitude);
  ZFactor = field("&Vertical exaggeration:", entries.zFactor);
  SlopeUnit = new QComboBox(this);
  SlopeUnit->addItem("Degrees");
  SlopeUnit->addItem("Percent");
  SlopeUnit->setCurrentIndex(entries.slopePercent ? 1 : 0);
  form_->addRow("&Slope in:", SlopeUnit);
  Interval = field("Contour &interval (m):", entries.interval);
  Offset = field("Contour &offset (m):", entries.offset);
  Palette = new QComboBox(this);
  Palette->setEditable(true);
  // The grey entry's data is empty, so PaletteText returns "" for it, and ShowRowsOf takes that as
  // a shaded overlay that needs the sun rows.
  Palette->addItem(kGrey, QString());
  // The named palettes by their names alone, which read as typed; what they
  // show is in the item's tool tip.
  for (const NamedPalette& p : NamedPalettes()) {
    // The data equals the name, so a named palette is stored as its name.
    Palette->addItem(p.Name, QString(p.Name));
    Palette->setItemData(Palette->count() - 1, QString(p.Title), Qt::ToolTipRole);
  }
  Palette->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  Palette->setMinimumContentsLength(24);
  Palette->setToolTip("A palette, or colour stops typed as HEIGHT:RRGGBB,... (0:2b83ba,500:ffffbf,1000:d7191c)");
  // A saved name selects its entry; any other text, such as typed colour stops, is put back into
  // the edit as it was.
  const int named = Palette->findData(Q(entries.palette));
  if (named >= 0)
    Palette->setCurrentIndex(named);
  else
    Palette->setEditText(Q(entries.palette));
  form_->addRow("&Colours:", Palette);

  auto* fileRow = new QWidget(this);
  auto* fileLayout = new QHBoxLayout(fileRow);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  File = new QLineEdit(Q(entries.file), fileRow);
  // Wide enough for about 40 average characters of a path.
  File->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  Browse = new QPushButton("&Browse...", fileRow);
  fileLayout->addWidget(File);
  fileLayout->addWidget(Browse);
  form_->addRow("&File:", fileRow);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, Guarded([this] { Ok(); }));
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Browse, &QPushButton::clicked, this, Guarded([this] { BrowseClick(); }));

  // Selected before currentIndexChanged is connected, so the saved file name is not rewritten when
  // the dialog opens.
  Product->setCurrentIndex(Product->findData(static_cast<int>(entries.kind)));
  ShowRowsOf(entries.kind);
  // A file named for another product takes this one's extension.
  connect(Product, &QComboBox::currentIndexChanged, this, [this] {
    ShowRowsOf(Kind());
    // FileForProduct receives the new kind and the current name; the rows are updated before the
    // name changes.
    File->setText(Q(FileForProduct(Kind(), File->text().toStdString())));
  });
  // For an overlay, switching between grey (empty palette text) and any other palette shows or
  // hides the sun rows.
  connect(Palette, &QComboBox::currentTextChanged, this, [this] { ShowRowsOf(Kind()); });
}

ProductKind ProductsDialog::Kind() const { return static_cast<ProductKind>(Product->currentData().toInt()); }

std::string ProductsDialog::PaletteText() const {
  // An entry of the list stands for its palette; anything typed is taken as
  // it is.
  const int listed = Palette->findText(Palette->currentText());
  if (listed >= 0) return Palette->itemData(listed).toString().toStdString();
  return Palette->currentText().trimmed().toStdString();
}

void ProductsDialog::ShowRowsOf(ProductKind kind) {
  // Sun rows show for a hillshade, or for an overlay whose palette text is empty.
  const bool shaded = kind == ProductKind::Hillshade || (kind == ProductKind::Overlay && PaletteText().empty());
  for (QWidget* sun : {static_cast<QWidget*>(Azimuth), static_cast<QWidget*>(Altitude), static_cast<QWidget*>(ZFactor)})
    form_->setRowVisible(sun, shaded);
  form_->setRowVisible(SlopeUnit, kind == ProductKind::Slope);
  form_->setRowVisible(Interval, kind == ProductKind::Contours);
  form_->setRowVisible(Offset, kind == ProductKind::Contours);
  form_->setRowVisible(Palette, kind == ProductKind::Overlay);
  // Resizes the dialog to the rows now visible.
  adjustSize();
}

// Reads the field's own hidden state, which setRowVisible sets together with its label.
bool ProductsDialog::RowShown(const QWidget* field) const { return !field->isHidden(); }

// The texts are copied unparsed; Ok checks and reads them.
ProductEntries ProductsDialog::CurrentEntries() const {
  ProductEntries e;
  e.kind = Kind();
  e.azimuth = Azimuth->text().toStdString();
  e.altitude = Altitude->text().toStdString();
  e.zFactor = ZFactor->text().toStdString();
  e.slopePercent = SlopeUnit->currentIndex() == 1;
  e.interval = Interval->text().toStdString();
  e.offset = Offset->text().toStdString();
  e.palette = PaletteText();
  e.file = File->text().toStdString();
  return e;
}

void ProductsDialog::Ok() {
  // Numbers are read with the user's decimal separator.
  const ProductChoice choice = ReadProductEntries(CurrentEntries(), DecimalSeparator());
  if (!choice.request) {
    CurrentDialogs().ErrorBox(choice.problem);
    return;
  }
  // A name typed (or kept from the last time) over a file already there is
  // asked about, as the save dialog asks about the one it chose.
  const std::string& path = choice.request->OutputPath;
  std::error_code ignored;
  // The error_code overload means a failing existence check counts as "not there" instead of
  // throwing; only answer 0, "Replace it", goes on, and any other answer leaves the dialog open.
  if (path != confirmed_ && std::filesystem::exists(path, ignored) &&
      CurrentDialogs().ChooseItem(kCaption, path + " is there already.", {"Replace it", "Keep it"}) != 0u)
    return;
  result_ = choice.request;
  accept();
}

void ProductsDialog::BrowseClick() {
  const ProductKind kind = Kind();
  FileDialogOptions options;
  options.title = std::string("Save ") + ProductOf(kind).Title + " As...";
  options.filter = ProductFileFilter(kind);
  // The first extension without its first character, for example ".tif" gives "tif".
  options.defaultExt = ProductOf(kind).Extensions.front().substr(1);
  options.initialName = File->text().toStdString();
  options.folderKey = "Products";
  options.overwritePrompt = true;
  if (const std::optional<std::string> chosen = CurrentDialogs().SaveFile(options)) {
    File->setText(Q(*chosen));
    // The save dialog already asked about overwriting, so Ok skips its own question for this path;
    // if the name is edited afterwards, it asks again.
    confirmed_ = *chosen;
  }
}

}  // namespace orolith
