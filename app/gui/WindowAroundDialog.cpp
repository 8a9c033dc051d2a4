/*
 * Reads a centre latitude and longitude and either a width and height (km or degrees) or a radius
 * in km, and turns them into a window of the tile's samples through BoxAround and TileWindowOf.
 * Every edit, unit change or mode switch reruns Revalidate, which marks each unreadable field,
 * shows the window or the error from TileWindowOf in the outcome label, and keeps result_ set only
 * when a window was found. Each line edit finds its red problem label through a "problemLabel"
 * property that AddProblemLine sets. OK is enabled exactly while result_ holds a window, and
 * CurrentEntries gives back the texts in the same shape the constructor was given.
 */
#include "app/gui/WindowAroundDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Coordinates.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

constexpr char kCaption[] = "Window around point";
// Style sheet put on a field with a problem; Mark clears it again when the problem is empty.
constexpr char kMarked[] = "QLineEdit { background: #ffd8d8; }";

// %1 is replaced by the frame's noun, so the text names what the window is cut to.
QString HelpText(const WindowFrame& frame) {
  return QString::fromUtf8(
      "Latitude and longitude in decimal degrees (49.6, -6.25) or in degrees, minutes and seconds with "
      "N, S, E or W before or after them (49\u00B036'30\"N, N 49 36.5, W 70 12); a minus sign is south or "
      "west.\n"
      "Kilometres are measured on a spherical earth of radius 6371.0088 km: north and south along the "
      "meridian, east and west along the centre's parallel. The window takes every sample whose cell the "
      "box touches, cut at the %1's edges.")
      .arg(frame.Noun);
}

QString Count(std::int64_t n) { return QString::fromStdString(FormatInteger(n)); }

}  // namespace

WindowAroundDialog::WindowAroundDialog(const DemTileHeader& header, const WindowFrame& frame, const Entries& entries,
                                       QWidget* parent)
    : QDialog(parent), header_(header), frame_(frame) {
  setObjectName("WindowAroundDialog");
  setWindowTitle(kCaption);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  Latitude = AddField(form, "Centre &latitude:");
  Longitude = AddField(form, "Centre l&ongitude:");

  BySize = new QRadioButton("&Width and height:", this);
  auto* sizeRow = new QWidget(this);
  auto* sizeLayout = new QHBoxLayout(sizeRow);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  WidthEdit = new QLineEdit(sizeRow);
  HeightEdit = new QLineEdit(sizeRow);
  Unit = new QComboBox(sizeRow);
  Unit->addItem("km");
  Unit->addItem("degrees");
  sizeLayout->addWidget(WidthEdit);
  sizeLayout->addWidget(new QLabel("x", sizeRow));
  sizeLayout->addWidget(HeightEdit);
  sizeLayout->addWidget(Unit);
  form->addRow(BySize, sizeRow);
  // Width and height share one row but each gets its own problem line beneath it, so both errors
  // can show at once.
  AddProblemLine(form, WidthEdit);
  AddProblemLine(form, HeightEdit);
  ByRadius = new QRadioButton("&Radius in km:", this);
  RadiusEdit = new QLineEdit(this);
  form->addRow(ByRadius, RadiusEdit);
  AddProblemLine(form, RadiusEdit);

  Outcome = new QLabel(this);
  Outcome->setWordWrap(true);
  layout->addWidget(Outcome);
  Help = new QLabel(HelpText(frame), this);
  Help->setWordWrap(true);
  Help->setEnabled(false);  // drawn in the quieter colour of a hint
  layout->addWidget(Help);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Gives the word-wrapped outcome and help labels room, so they don't wrap into a narrow column.
  setMinimumWidth(fontMetrics().averageCharWidth() * 60);

  // The entries are filled in before any signal is connected, so these setText calls don't trigger
  // Revalidate; it runs once at the end instead.
  Latitude->setText(entries.latitude);
  Longitude->setText(entries.longitude);
  WidthEdit->setText(entries.width);
  HeightEdit->setText(entries.height);
  RadiusEdit->setText(entries.radius);
  // Index 1 is "degrees", in the order the items were added; CurrentEntries and Revalidate use the
  // same mapping.
  Unit->setCurrentIndex(entries.unit == SizeUnit::Degrees ? 1 : 0);
  (entries.byRadius ? ByRadius : BySize)->setChecked(true);

  for (QLineEdit* field : {Latitude, Longitude, WidthEdit, HeightEdit, RadiusEdit})
    connect(field, &QLineEdit::textChanged, this, &WindowAroundDialog::Revalidate);
  connect(Unit, &QComboBox::currentIndexChanged, this, &WindowAroundDialog::Revalidate);
  // Only BySize is connected: the two radio buttons share a parent and are auto-exclusive, so
  // checking ByRadius also toggles BySize.
  connect(BySize, &QRadioButton::toggled, this, &WindowAroundDialog::Revalidate);
  Revalidate();
}

QLineEdit* WindowAroundDialog::AddField(QFormLayout* form, const QString& label) {
  auto* field = new QLineEdit(this);
  form->addRow(label, field);
  AddProblemLine(form, field);
  return field;
}

void WindowAroundDialog::AddProblemLine(QFormLayout* form, QLineEdit* field) {
  auto* problem = new QLabel(this);
  problem->setStyleSheet("color: #b00000;");
  problem->setWordWrap(true);
  problem->hide();
  problem->setObjectName("problem");
  form->addRow("", problem);
  // The label is kept on the field itself, so Mark and ProblemOf reach it from the field alone;
  // every field handed to Mark must have been given a line here.
  field->setProperty("problemLabel", QVariant::fromValue(static_cast<QObject*>(problem)));
}

QString WindowAroundDialog::ProblemOf(const QLineEdit* field) const {
  auto* label = qobject_cast<QLabel*>(field->property("problemLabel").value<QObject*>());
  // Mark hides the label when the problem is empty, so a hidden label means no problem, whatever
  // text it still holds.
  return label && !label->isHidden() ? label->text() : QString();
}

void WindowAroundDialog::Mark(QLineEdit* field, const std::string& problem) {
  auto* label = qobject_cast<QLabel*>(field->property("problemLabel").value<QObject*>());
  const QString text = QString::fromStdString(problem);
  field->setStyleSheet(problem.empty() ? QString() : QString(kMarked));
  field->setToolTip(text);
  label->setText(text);
  label->setVisible(!problem.empty());
}

QPushButton* WindowAroundDialog::OkButton() const { return Buttons->button(QDialogButtonBox::Ok); }

WindowAroundDialog::Entries WindowAroundDialog::CurrentEntries() const {
  return {Latitude->text(),
          Longitude->text(),
          WidthEdit->text(),
          HeightEdit->text(),
          RadiusEdit->text(),
          Unit->currentIndex() == 1 ? SizeUnit::Degrees : SizeUnit::Kilometres,
          ByRadius->isChecked()};
}

void WindowAroundDialog::Revalidate() {
  // The locale's decimal separator goes to every parser, so "49,6" is read where a comma is the
  // separator.
  const char separator = DecimalSeparator();
  const bool byRadius = ByRadius->isChecked();
  WidthEdit->setEnabled(!byRadius);
  HeightEdit->setEnabled(!byRadius);
  Unit->setEnabled(!byRadius);
  RadiusEdit->setEnabled(byRadius);

  // Falls to false as soon as any field reports an error; the window is computed only when every
  // field in use was read.
  bool allRead = true;
  auto check = [&](QLineEdit* field, const std::string& problem) {
    Mark(field, problem);
    allRead = allRead && problem.empty();
  };
  const Reading<Extended> lat = ParseCoordinate(Latitude->text().toStdString(), CoordinateAxis::Latitude, separator);
  const Reading<Extended> lon = ParseCoordinate(Longitude->text().toStdString(), CoordinateAxis::Longitude, separator);
  check(Latitude, lat.Error);
  check(Longitude, lon.Error);
  WindowSize size;
  if (byRadius) {
    const Reading<double> radius = ParseDistance(RadiusEdit->text().toStdString(), separator);
    check(RadiusEdit, radius.Error);
    // The fields of the mode not in use are cleared of marks, so a stale error doesn't stay on a
    // disabled field.
    Mark(WidthEdit, "");
    Mark(HeightEdit, "");
    // A radius gives a square box of twice its size in km: radius 5 gives 10 x 10 km.
    size = {2 * radius.Value, 2 * radius.Value, SizeUnit::Kilometres};
  } else {
    const Reading<double> width = ParseDistance(WidthEdit->text().toStdString(), separator);
    const Reading<double> height = ParseDistance(HeightEdit->text().toStdString(), separator);
    // The prefix tells the two messages apart, since both belong to one form row.
    check(WidthEdit, width.Error.empty() ? "" : "width: " + width.Error);
    check(HeightEdit, height.Error.empty() ? "" : "height: " + height.Error);
    Mark(RadiusEdit, "");
    size = {width.Value, height.Value, Unit->currentIndex() == 1 ? SizeUnit::Degrees : SizeUnit::Kilometres};
  }

  // Reset first, so a parse failure or a thrown Error leaves OK disabled.
  result_.reset();
  if (!allRead) {
    Outcome->setText("");
  } else {
    try {
      const TileWindow w =
          TileWindowOf(header_, BoxAround(static_cast<double>(lat.Value), static_cast<double>(lon.Value), size), frame_);
      // The boundaries lie on the edges before the first and after the last sample taken. With
      // NorthBoundary 9 and SouthBoundary 19 this reads "Rows 10 to 19", and 19 - 9 gives 10 rows.
      QString text = "Rows " + Count(w.NorthBoundary + 1) + " to " + Count(w.SouthBoundary) + " and columns " +
                     Count(w.WestBoundary + 1) + " to " + Count(w.EastBoundary) + " of the " + frame_.Noun + ": " +
                     Count(w.SouthBoundary - w.NorthBoundary) + " x " + Count(w.EastBoundary - w.WestBoundary) +
                     " samples.";
      if (!w.CutMessage.empty()) text += " " + QString::fromStdString(w.CutMessage);
      Outcome->setText(text);
      result_ = w;
    } catch (const Error& e) {
      // An Error from BoxAround or TileWindowOf becomes the outcome text, and result_ stays empty.
      Outcome->setText(QString::fromStdString(e.what()));
    }
  }
  OkButton()->setEnabled(result_.has_value());
}

}  // namespace orolith
