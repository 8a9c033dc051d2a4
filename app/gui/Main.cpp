#include "app/gui/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include <string_view>

#include "app/Coordinates.h"
#include "app/WindowTexts.h"
#include "app/gui/About.h"
#include "app/gui/DirectoryTree.h"
#include "app/gui/ProductsDialog.h"
#include "app/gui/ReadingMenu.h"
#include "app/gui/TileDrop.h"
#include "app/gui/TilePreview.h"
#include "app/gui/WindowAroundDialog.h"
#include "app/gui/WindowMemory.h"
#include "app/qt/Artwork.h"
#include "conversion/SurferGridSink.h"
#include "conversion/gdal/RasterSink.h"
#include "controls/gui/cmSpinExt.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "platform/TextReader.h"
#include "platform/gui/Application.h"
#include "platform/gui/CheckBox.h"
#include "platform/gui/QtDialogs.h"
#include "platform/gui/WidgetProgressBar.h"
#include "sources/gdal/GdalRasters.h"

namespace orolith {

namespace {

constexpr char kTitle[] = "Orolith";

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      FPreviewLink(this, FSource,
                   {[this](const Edges<std::optional<float>>& e) { WriteEdges(e); },
                    [this](const QMimeData* data) { FDrops->Drop(data); },
                    [this](QWidget& preview) { return FMemory->RestorePlace("Preview", preview); }}),
      FOutline({[this](const Edges<float>& e) { WriteEdges({e.North, e.South, e.West, e.East}); },
                [this](const std::shared_ptr<const Outline>& outline) { ShowOutline(outline); }}),
      FOutputGrid([this](const OutputChoice& choice) { FMemory->SetOutputGrid(choice); }) {
  setObjectName("Form1");
  setWindowTitle(kTitle);
  setWindowIcon(ProgramIcon());
  // Tiles in GeoTIFF, netCDF, zip archives: read through GDAL, as written.
  UseGdalRasters();
  // The window shows its texts in the application's font, which the user
  // may have set larger; the layout grows from it (see BuildControls).
  BuildMenu();
  BuildControls();
  const auto open = [this](const QString& dir) { OpenTile(dir); };
  FMemory = std::make_unique<WindowMemory>(RecentTiles1, DOTree, open);
  FConversions = std::make_unique<ConversionRunner>(static_cast<ConversionRunner::Window&>(*this), this, *FProgress);
  FDrops = new TileDropTarget(this, DOTree, open);
  move(145, 70);
  // Single border, not resizable: the client area is fixed.
  setFixedSize(sizeHint());
  statusBar()->setSizeGripEnabled(false);
  FormCreate();
}

TForm1::~TForm1() {
  FConversions.reset();  // stops a run still going
  TileFilePath.clear();
}

ProgressBar& TForm1::Progress() { return *FProgress; }

std::array<QWidget*, 6> TForm1::EdgeControls() const { return {seLon1, seLon2, seLat1, seLat2, cb10x, cb100x}; }

void TForm1::SetEdgeControlsVisible(bool visible) {
  for (QWidget* control : EdgeControls()) control->setVisible(visible);
}

void TForm1::FormCreate() {
  SetEdgeControlsVisible(false);
  Label1->SetCaption("");
  Label2->SetCaption("");
  ToASCII->setEnabled(false);
  ShowOutline(nullptr);
  // The tree starts in the directory the program was started in.
  const QString start = QDir::currentPath();
  DriveComboBox1->ShowDriveOf(start);
  DOTree->SetDrive(VolumeRootOf(start));
  DOTree->SetDirectory(start);
}

void TForm1::OpenTile(const QString& dir) {
  DriveComboBox1->ShowDriveOf(dir);
  DOTree->SetDrive(VolumeRootOf(dir));
  DOTree->SetDirectory(dir);
  DOTreeDblClick();
}

void TForm1::DriveComboBox1Change() { DOTree->SetDrive(DriveComboBox1->Drive()); }

void TForm1::Exit1Click() { close(); }

void TForm1::About1Click() {
  TAboutBox box(this);
  ExecModal(box);
}

void TForm1::DOTreeDblClick() {
  const std::string directory = DOTree->Directory().toStdString();
  const bool anotherTile = directory != FSource.Directory();
  std::optional<std::string> refused;
  try {
    refused = FSource.Load(directory);
    if (!refused) ShowLoadedTile(directory, anotherTile);
  } catch (const std::exception&) {
    // A tile that cannot be read leaves the window as it looks without one.
    LoadFailed();
    return;
  }
  if (refused) {
    // A set is refused whole, and says why.
    LoadFailed();
    CurrentDialogs().ErrorBox(*refused);
  }
}

void TForm1::ShowLoadedTile(const std::string& directory, bool anotherTile) {
  const DemTileHeader& h = TileHeader;
  Label1->SetCaption(LoadedSet() ? TileSummaryText(*LoadedSet()) : TileSummaryText(h));
  Label2->SetCaption(SelectionText(h.NumRow, h.NumCol));
  FitSummaryPanel();

  const std::size_t tiles = LoadedSet() ? LoadedSet()->Tiles().size() : 0;
  lblTiles->setText(tiles == 0   ? QString()
                    : tiles == 1 ? QString("1 tile")
                                 : QString::fromStdString(FormatInteger(static_cast<std::int64_t>(tiles)) + " tiles"));

  // Every value write may run the change handler, which may fail the load.
  const TileEdgeSetup edges = EdgesForTile(h, LoadedSet() && LoadedSet()->Wraps());
  ApplyEdge(seLat1, edges.North);
  ApplyEdge(seLat2, edges.South);
  ApplyEdge(seLon1, edges.West);
  ApplyEdge(seLon2, edges.East);

  SetStatusPanel(1, QString::fromStdString(PointCountText(PointCount(h.NumRow, h.NumCol, FSource.Limits()))));
  SetEdgeControlsVisible(true);
  cb10x->SetChecked(false);
  cb100x->SetChecked(false);

  // A centre typed for another tile would mostly lie beside this one.
  if (FWindowAroundEntries && anotherTile) {
    FWindowAroundEntries->latitude.clear();
    FWindowAroundEntries->longitude.clear();
  }
  DOTree->RevealCurrent();
  FMemory->AddRecentTile(directory);
  TilePreview1->setEnabled(true);
  WindowAround1->setEnabled(CommandsFree());
  OpenOutline1->setEnabled(CommandsFree());
  OutputGrid1->setEnabled(true);
  FPreviewLink.TileLoaded(EdgeValues());
  // The edges' writes above name it only when they change a value.
  ShowOutputGrid();
  // Last: its window replaces the tile's edges set above.
  FOutline.SourceLoaded(*FSource.Source());
}

void TForm1::ApplyEdge(TSpinExt* edit, const EdgeSetup& setup) {
  if (setup.TileSetsMin)
    edit->SetMinValue(setup.Bound);
  else
    edit->SetMaxValue(setup.Bound);
  edit->SetValue(setup.TileEdge);
  edit->SetIncrement(setup.Increment);
}

Edges<float> TForm1::EdgeValues() const { return {seLat1->Value(), seLat2->Value(), seLon1->Value(), seLon2->Value()}; }

void TForm1::LoadFailed() {
  FSource.Forget();
  lblTiles->clear();
  TilePreview1->setEnabled(false);
  WindowAround1->setEnabled(false);
  OpenOutline1->setEnabled(false);
  OutputGrid1->setEnabled(false);
  // Placed over the tile gone, the outline goes with it.
  FOutline.Clear();
  FPreviewLink.TileGone();
  setWindowTitle(kTitle);
  Label1->SetCaption("");
  Label2->SetCaption("");
  FitSummaryPanel();
  SetEdgeControlsVisible(false);
  SetStatusPanel(1, "");
  ShowOutputGrid();
}

void TForm1::seLon1Change() {
  const Edges<float> e = EdgeValues();
  // First, so that an error below leaves no stale rectangle.
  FPreviewLink.SetEdges(e);
  ShowOutputGrid();
  const SelectionSize size = ComputeSelectionSize(TileHeader, e.North, e.South, e.West, e.East, FSource.Limits());
  SetStatusPanel(1, QString::fromStdString(PointCountText(size.Points)));
  Label2->SetCaption(SelectionText(size.Rows, size.Cols));
}

// The x10 and x100 boxes exclude each other: checking one unchecks the other
// (whose handler then runs too) before the increments are scaled.
void TForm1::cb10xClick() {
  if (cb10x->isChecked()) cb100x->SetChecked(false);
  ScaleIncrements(cb10x->isChecked() ? 10 : 1);
}

void TForm1::cb100xClick() {
  if (cb100x->isChecked()) cb10x->SetChecked(false);
  ScaleIncrements(cb100x->isChecked() ? 100 : 1);
}

void TForm1::ScaleIncrements(int factor) {
  const float lat = ScaledIncrement(TileHeader.StepLat, factor);
  const float lon = ScaledIncrement(TileHeader.StepLon, factor);
  seLat1->SetIncrement(lat);
  seLat2->SetIncrement(lat);
  seLon1->SetIncrement(lon);
  seLon2->SetIncrement(lon);
}

void TForm1::Saveas1Click() {
  const std::optional<std::string> chosen = CurrentDialogs().SaveFile(SaveDialog1);
  if (!chosen) return;
  SaveDialog1FileName = *chosen;
  SaveDialog1.initialName = *chosen;
  const QString file = QString::fromStdString(*chosen);
  setWindowTitle(QString(kTitle) + "-" + file);
  SetStatusPanel(0, file);
  ToASCII->setEnabled(true);
}

// The outline is placed over the tile or set loaded, which it needs.
void TForm1::OpenOutline1Click() {
  if (const std::shared_ptr<const TileSet> source = FSource.Source()) FOutline.Open(*source);
}

void TForm1::ClearOutline1Click() { FOutline.Clear(); }

void TForm1::ShowOutline(const std::shared_ptr<const Outline>& outline) {
  // A name longer than the panel is wide keeps its start and end; the tool
  // tip has all of it with the file's path.
  const QString shown = outline ? "Outline: " + QString::fromStdString(outline->Name) : QString();
  lblOutline->setText(
      lblOutline->fontMetrics().elidedText(shown, Qt::ElideMiddle, lblOutline->contentsRect().width()));
  lblOutline->setToolTip(outline ? QString::fromStdString(outline->Name + "\n" + outline->Path) : QString());
  ClearOutline1->setEnabled(outline && CommandsFree());
  FPreviewLink.SetOutline(outline);
}

bool TForm1::CommandsFree() const { return Process1->menuAction()->isEnabled(); }

namespace {

// The integer in an input box's text; leading blanks are allowed.
std::int32_t StepFromText(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  std::int32_t value = 0;
  if (!ParseInteger32(t, value)) throw ConvertError("\"" + text + "\" is not a valid integer value");
  return value;
}

}  // namespace

void TForm1::ToASCIIClick() {
  // A target grid's spacing says which nodes are written: the text has
  // the grids' nodes, as the tool writes it.
  if (FOutputGrid.Choice().Target()) {
    ExportAscii(1, 1);
    return;
  }
  const std::int32_t rowStep = StepFromText(CurrentDialogs().InputBox("Input Row Step", "NR= ", "1"));
  if (rowStep == 0) {
    CurrentDialogs().ErrorBox(kRowStepMustNotBeZero);
    return;
  }
  const std::int32_t colStep = StepFromText(CurrentDialogs().InputBox("Input Col Step", "NC= ", "1"));
  ExportAscii(rowStep, colStep);
}

// The text conversion runs in the background as the grids do: the window
// stays responsive, and closing it stops the conversion.
bool TForm1::ExportAscii(int RowStep, int ColStep) {
  FConversions->StartText(RequestWith(TextSteps{RowStep, ColStep}), SaveDialog1FileName);
  return true;
}

void TForm1::ToGSGrid1Click() {
  FConversions->StartGrid(
      RequestWith(std::nullopt),
      [this]() -> std::optional<std::string> {
        if (!GSGrid1->SaveGSGridDlg("Save GS Grid As...")) return std::nullopt;
        return GSGrid1->GridName;
      },
      [](const std::string& output) -> SinkMaker {
        return [output] { return std::make_unique<SurferGridSink>(output); };
      });
}

void TForm1::ToOtherFormat1Click() {
  std::string driver;
  FConversions->StartGrid(
      RequestWith(std::nullopt),
      [this, &driver]() -> std::optional<std::string> {
        const std::optional<RasterFileChoice::Chosen> chosen = FRasterFile.Choose();
        if (!chosen) return std::nullopt;
        driver = chosen->Driver;
        return chosen->Path;
      },
      [&driver](const std::string& output) -> SinkMaker {
        return [request = RasterExportRequest{output, driver, {}}] { return std::make_unique<RasterSink>(request); };
      });
}

// The product is made from what every conversion of the window reads (the
// outline's mask, the output grid), its stages after those. A window that
// holds nothing, or an output grid that cannot be made, is refused before
// the dialog is filled in.
void TForm1::Products1Click() {
  ConversionRequest request;
  try {
    request = RequestWith(std::nullopt);
    PlanConversion(request);
  } catch (const std::exception& e) {
    CurrentDialogs().ErrorBox(e.what());
    return;
  }
  ProductsDialog dialog(FMemory->Products(), this);
  if (ExecModal(dialog) != QDialog::Accepted || !dialog.Result()) return;
  FMemory->RememberProducts(dialog.CurrentEntries());
  const ProductRequest product = *dialog.Result();
  for (StageMaker& stage : MakeProductConversion(product).Stages) request.Stages.push_back(std::move(stage));
  FConversions->StartGrid(
      std::move(request), [&product]() -> std::optional<std::string> { return product.OutputPath; },
      [&product](const std::string&) -> SinkMaker {
        return [product] { return std::move(MakeProductConversion(product).Output); };
      });
}

// The outline's mask, then the heights' change and the target grid, as the
// tool runs them. A target grid is made from the grids' window whatever the
// kind, so that its nodes are the same in every output; its refusals come
// before any file is asked for.
ConversionRequest TForm1::RequestWith(std::optional<TextSteps> steps) {
  FSource.Reading = Reading1->Reading();
  ConversionRequest request{FSource.ConversionSource(DOTree->Directory().toStdString()), EdgeValues(),
                            FOutputGrid.Choice().Target() ? std::nullopt : steps, FOutline.Stages()};
  for (StageMaker& stage : FOutputGrid.Stages(*request.Source)) request.Stages.push_back(std::move(stage));
  FOutputGrid.Check(request);
  return request;
}

void TForm1::OutputGrid1Click() {
  const std::shared_ptr<const TileSet> source = FSource.Source();
  if (source && FOutputGrid.Open(*source, WindowGrid(), this)) ShowOutputGrid();
}

std::optional<GridGeometry> TForm1::WindowGrid() const {
  if (!FSource.Loaded()) return std::nullopt;
  try {
    return PlanConversion({FSource.Source(), EdgeValues(), std::nullopt, {}}).Grid;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TForm1::ShowOutputGrid() {
  const std::optional<GridGeometry> window = WindowGrid();
  OutputGrid1->setText(QString::fromStdString(FOutputGrid.CommandText(window)));
  FPreviewLink.SetFootprint(FOutputGrid.Footprint(window));
}

// Both conversions keep the other commands, the output choice and the tile
// choice away while they run: that keeps the module state in one hand.
void TForm1::SetConversionCommandsEnabled(bool enabled) {
  FPreviewLink.SetEditingEnabled(enabled);
  WindowAround1->setEnabled(enabled && FSource.Loaded());
  OpenOutline1->setEnabled(enabled && FSource.Loaded());
  ClearOutline1->setEnabled(enabled && FOutline.Current());
  FMemory->SetMenuEnabled(enabled);
  Process1->menuAction()->setEnabled(enabled);
  Saveas1->setEnabled(enabled);
  DOTree->setEnabled(enabled);
  DriveComboBox1->setEnabled(enabled);
}

void TForm1::SetEdgePanelShown(bool shown) { Panel2->setVisible(shown); }

void TForm1::ShowOutputFile(const std::string& path) { SetStatusPanel(0, QString::fromStdString(path)); }

void TForm1::TilePreview1Click() { FPreviewLink.Open(EdgeValues(), CommandsFree()); }

// Edges chosen by a drag or around a point are written as if typed: each
// edit bounds its value and runs the change handler; an error ends the
// writes there.
void TForm1::WriteEdges(const Edges<std::optional<float>>& e) {
  if (e.North) seLat1->SetValue(*e.North);
  if (e.South) seLat2->SetValue(*e.South);
  if (e.West) seLon1->SetValue(*e.West);
  if (e.East) seLon2->SetValue(*e.East);
}

void TForm1::WindowAround1Click() {
  WindowAroundDialog::Entries entries = FWindowAroundEntries.value_or(WindowAroundDialog::Entries{});
  if (entries.latitude.isEmpty() && entries.longitude.isEmpty()) {
    // The centre of the selection as it stands.
    const Edges<float> e = EdgeValues();
    const char separator = DecimalSeparator();
    entries.latitude = QString::fromStdString(
        FormatDecimalDegrees((static_cast<double>(e.North) + e.South) / 2, separator));
    entries.longitude = QString::fromStdString(
        FormatDecimalDegrees((static_cast<double>(e.West) + e.East) / 2, separator));
  }
  WindowAroundDialog dialog(TileHeader, LoadedSet() ? FrameOf(*LoadedSet()) : WindowFrame{}, entries, this);
  if (ExecModal(dialog) != QDialog::Accepted) return;
  FWindowAroundEntries = dialog.CurrentEntries();
  const std::optional<TileWindow>& w = dialog.Result();
  if (!w) return;
  WriteEdges({w->North, w->South, w->West, w->East});
  if (!w->CutMessage.empty()) CurrentDialogs().MessageBox(w->CutMessage);
}

void TForm1::UseSettings(ProgramSettings* settings) {
  FMemory->Use(settings);
  FOutputGrid.Restore(FMemory->OutputGrid());
  ShowOutputGrid();
  FMemory->RestorePlace("Main", *this);
  if (FMemory->PreviewWasOpen()) TilePreview1Click();
  // Told once the window is up rather than before it.
  QTimer::singleShot(0, this, Guarded([this] { FMemory->ReportProblem(); }));
}

const std::vector<std::string>& TForm1::RecentTiles() const { return FMemory->RecentTiles(); }

void TForm1::closeEvent(QCloseEvent* event) {
  FMemory->SavePlaces(*this, Preview());  // while the preview is still open
  FPreviewLink.Close();
  // A running conversion stops at its next row and removes its unfinished
  // files before the program ends.
  FConversions->Stop();
  QMainWindow::closeEvent(event);
}

}  // namespace orolith
