/*
 * Builds the output-grid dialog from an OutputChoice and reads it back into one. The constructor
 * fills the coordinate system, spacing, resampling and heights widgets, and CrsChanged keeps the
 * spacing unit, the spacing placeholder and the default resampling label in step with the chosen
 * system. SetHeights and HeightsWord translate between a heights word (egm96, egm2008, ellipsoid
 * or a grid file path) and the list entries; a grid path is kept as the grid entry's item data.
 * GridChosen asks for a file when that entry is picked and falls back to fromShown_ or toShown_ on
 * cancel. accept builds the choice with CurrentChoice, passes it to the context's Check, and keeps
 * the dialog open with an error box if either throws.
 */
#include "app/gui/OutputGridDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "conversion/gdal/TargetGridStage.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

// The words of the fixed entries of a heights list, after its default.
const char* const kHeightWords[] = {"egm96", "egm2008", "ellipsoid"};
// Label of the last heights entry until a file is chosen; SetHeights then replaces it with the
// file's path.
constexpr char kGridEntry[] = "Geoid grid file...";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OutputGridDialog::OutputGridDialog(const OutputChoice& choice, Context context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  setWindowTitle("Output grid");

  auto* system = new QGroupBox("Coordinate system", this);
  auto* systemForm = new QFormLayout(system);
  Crs = new QComboBox(system);
  Crs->addItem("Latitude/longitude of the source");
  // The zone is worked out once, from the window as it is when the dialog opens; without a window
  // the entry keeps a generic label.
  Crs->addItem(context_.Window ? Q(UtmChoiceLabel(UtmZoneOf(*context_.Window))) : QString("UTM zone of the window"));
  Crs->addItem("Another: EPSG code, PROJ or WKT");
  systemForm->addRow("&System:", Crs);
  TypedCrs = new QLineEdit(system);
  TypedCrs->setPlaceholderText("EPSG:3035, +proj=... or WKT");
  systemForm->addRow("&Code:", TypedCrs);
  auto* spacingRow = new QHBoxLayout;
  Spacing = new QLineEdit(system);
  SpacingUnit = new QLabel(system);
  spacingRow->addWidget(Spacing, 1);
  spacingRow->addWidget(SpacingUnit);
  // A row of a layout takes no buddy of its own: the label is given one.
  auto* spacingLabel = new QLabel("S&pacing:", system);
  spacingLabel->setBuddy(Spacing);
  systemForm->addRow(spacingLabel, spacingRow);
  Method = new QComboBox(system);
  // Entry 0 leaves the method unset; entry i+1 stands for Resampling value i, both here and in
  // CurrentChoice, so ResamplingNames() must follow the enum's order.
  Method->addItem("");  // the default, named by CrsChanged
  for (const std::string& name : ResamplingNames()) Method->addItem(Q(name));
  systemForm->addRow("&Resampling:", Method);

  auto* heights = new QGroupBox("Heights", this);
  auto* heightsForm = new QFormLayout(heights);
  // For example " (EGM96)" is appended to the first entry; with no known heights the entry has no
  // suffix.
  const QString own = context_.OwnHeights.empty() ? QString() : " (" + Q(context_.OwnHeights) + ")";
  HeightsFrom = new QComboBox(heights);
  // The entries must stay in HeightEntry's order, and entries kEgm96 to kEllipsoid must match
  // kHeightWords, since both are used by index.
  HeightsFrom->addItems({"The source's own" + own, "EGM96", "EGM2008", "WGS 84 ellipsoid", kGridEntry});
  heightsForm->addRow("&From:", HeightsFrom);
  HeightsTo = new QComboBox(heights);
  HeightsTo->addItems({"The same", "EGM96", "EGM2008", "WGS 84 ellipsoid", kGridEntry});
  heightsForm->addRow("&To:", HeightsTo);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(Buttons, &QDialogButtonBox::accepted, this, &OutputGridDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(system);
  layout->addWidget(heights);
  layout->addWidget(Buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 56);

  // Any CrsChoice other than Utm or Typed shows the source's own system.
  Crs->setCurrentIndex(choice.Crs == CrsChoice::Utm ? kUtmCrs : choice.Crs == CrsChoice::Typed ? kTypedCrs : kOwnCrs);
  TypedCrs->setText(Q(choice.TypedCrs));
  if (choice.Spacing) Spacing->setText(Q(FormatGeneral(*choice.Spacing)));
  // A set method of value k selects entry k+1; an unset method selects the default entry 0.
  Method->setCurrentIndex(choice.Method ? static_cast<int>(*choice.Method) + 1 : 0);
  SetHeights(HeightsFrom, choice.HeightsFrom);
  SetHeights(HeightsTo, choice.HeightsTo);
  // Recorded after SetHeights, so cancelling the first file dialog returns to the entry the choice
  // started with.
  fromShown_ = HeightsFrom->currentIndex();
  toShown_ = HeightsTo->currentIndex();
  // Called directly once, before the signals are connected, so the labels match the initial
  // system.
  CrsChanged();

  connect(Crs, &QComboBox::currentIndexChanged, this, &OutputGridDialog::CrsChanged);
  // editingFinished rather than every keystroke, so the default spacing is planned again only when
  // the typed code is complete.
  connect(TypedCrs, &QLineEdit::editingFinished, this, &OutputGridDialog::CrsChanged);
  // activated fires only on a user pick, so the setCurrentIndex calls inside SetHeights and
  // GridChosen do not re-enter, and picking the grid entry again reopens the file dialog.
  connect(HeightsFrom, &QComboBox::activated, this, [this] { GridChosen(HeightsFrom, fromShown_); });
  connect(HeightsTo, &QComboBox::activated, this, [this] { GridChosen(HeightsTo, toShown_); });
}

void OutputGridDialog::CrsChanged() {
  const int crs = Crs->currentIndex();
  TypedCrs->setEnabled(crs == kTypedCrs);
  SpacingUnit->setText(crs == kOwnCrs ? "degrees" : crs == kUtmCrs ? "metres" : "in its units");
  // For the source's own system no default can be planned here; every other system asks
  // DefaultSpacing.
  Spacing->setPlaceholderText(crs == kOwnCrs ? QString("the source's own") : DefaultSpacing());
  // Only the label of entry 0 changes; the method stays unset, whatever the label says.
  Method->setItemText(0, crs == kOwnCrs ? "Default (average)" : "Default (bilinear)");
}

QString OutputGridDialog::DefaultSpacing() const {
  if (context_.Window) {
    const int crs = Crs->currentIndex();
    try {
      // The CRS word is "utm" for the UTM entry, otherwise the typed text; the other two fields
      // are left unset so that the plan supplies its default spacing.
      const TargetGrid target{crs == kUtmCrs ? "utm" : TypedCrs->text().toStdString(), std::nullopt, std::nullopt};
      // An empty typed code plans nothing and falls through to "default"; a planned spacing reads
      // like "30 (default)".
      if (crs == kUtmCrs || !target.Crs.empty())
        return Q(FormatGeneral(PlanTargetGrid(*context_.Window, target).Spacing)) + " (default)";
    } catch (const std::exception&) {
      // Told when the choice is checked or converted.
    }
  }
  // Reached without a window, with an empty typed code, or when planning threw.
  return "default";
}

// An unset word selects the default entry; a known word such as "egm2008" matches i = 1 and
// selects entry kEgm96 + 1; any other word is taken as a grid file path.
void OutputGridDialog::SetHeights(QComboBox* list, const std::optional<std::string>& word) {
  if (!word) {
    list->setCurrentIndex(kDefaultHeights);
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (*word == kHeightWords[i]) {
      list->setCurrentIndex(kEgm96 + i);
      return;
    }
  // Both text and data are set: HeightsWord reads only the data, so a label alone would be read as
  // no grid.
  list->setItemText(kGeoidGrid, Q(*word));
  list->setItemData(kGeoidGrid, Q(*word));
  list->setCurrentIndex(kGeoidGrid);
}

// shown is the dialog's record for this list of the last entry that was kept, and it is updated by
// reference.
void OutputGridDialog::GridChosen(QComboBox* list, int& shown) {
  if (list->currentIndex() == kGeoidGrid) {
    FileDialogOptions options;
    options.title = "Geoid Grid";
    options.filter = "Geoid grids|*.tif;*.tiff;*.gtx|All Files|*.*";
    options.folderKey = "GeoidGrid";
    const std::optional<std::string> file = CurrentDialogs().OpenFile(options);
    // On cancel the list returns to the entry shown before; a grid path chosen earlier stays
    // stored in the grid entry.
    if (!file) {
      list->setCurrentIndex(shown);
      return;
    }
    SetHeights(list, *file);
  }
  // Also reached for entries other than the grid, so shown always follows the latest kept pick.
  shown = list->currentIndex();
}

std::optional<std::string> OutputGridDialog::HeightsWord(const QComboBox* list) {
  const int i = list->currentIndex();
  // Entries 1 to 3 map to kHeightWords[i - 1], for example kEllipsoid to "ellipsoid".
  if (i >= kEgm96 && i <= kEllipsoid) return kHeightWords[i - kEgm96];
  // The grid entry counts only once a path has been stored; before that it reads as unset, the
  // same as the default.
  if (i == kGeoidGrid && !list->itemData(kGeoidGrid).toString().isEmpty())
    return list->itemData(kGeoidGrid).toString().toStdString();
  return std::nullopt;
}

OutputChoice OutputGridDialog::CurrentChoice() const {
  OutputChoice c;
  c.Crs = Crs->currentIndex() == kUtmCrs     ? CrsChoice::Utm
          : Crs->currentIndex() == kTypedCrs ? CrsChoice::Typed
                                             : CrsChoice::Own;
  c.TypedCrs = TypedCrs->text().trimmed().toStdString();
  if (c.Crs == CrsChoice::Typed && c.TypedCrs.empty())
    throw Error("Type the coordinate system: an EPSG code such as EPSG:3035, a PROJ string or WKT");
  const std::string spacing = Spacing->text().trimmed().toStdString();
  if (!spacing.empty()) {
    // Read with the user's decimal separator, the same one used by FormatGeneral when the field
    // was filled.
    const std::optional<double> value = SpacingFromText(spacing, DecimalSeparator());
    if (!value) throw Error("\"" + spacing + "\" is not a spacing: give a number, or nothing for the default");
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(*value > 0)) throw Error("The spacing " + spacing + " is not a distance greater than 0");
    c.Spacing = value;
  }
  if (Method->currentIndex() > 0) c.Method = static_cast<Resampling>(Method->currentIndex() - 1);
  c.HeightsFrom = HeightsWord(HeightsFrom);
  c.HeightsTo = HeightsWord(HeightsTo);
  return c;
}

// Any std::exception, whether from CurrentChoice's checks or from the context's Check, leaves the
// dialog open with its message shown.
void OutputGridDialog::accept() {
  try {
    context_.Check(CurrentChoice());
  } catch (const std::exception& refused) {
    CurrentDialogs().ErrorBox(refused.what());
    return;
  }
  QDialog::accept();
}

}  // namespace orolith
