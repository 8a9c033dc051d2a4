#include "app/gui/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMimeData>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "app/gui/About.h"
#include "app/qt/Artwork.h"
#include "app/qt/ProgramSettings.h"
#include "app/RecentTiles.h"
#include "app/gui/DirectoryTree.h"
#include "app/gui/FormScale.h"
#include "app/gui/ConversionJob.h"
#include "conversion/SelectionWindow.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/RasterSink.h"
#include "app/WindowTexts.h"
#include "app/gui/ReadingMenu.h"
#include "app/gui/TileDrop.h"
#include "app/gui/TilePreview.h"
#include "app/gui/WindowAroundDialog.h"
#include "app/Coordinates.h"
#include "controls/gui/cmSpinExt.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "platform/TextReader.h"
#include "platform/gui/Application.h"
#include "platform/gui/CheckBox.h"
#include "platform/gui/QtDialogs.h"
#include "platform/gui/WidgetProgressBar.h"
#include "sources/Sources.h"
#include "sources/gdal/GdalRasters.h"

namespace orolith {

namespace {

constexpr char kTitle[] = "Orolith";

QFrame* LoweredPanel(QWidget* parent, const QRect& geometry) {
  auto* panel = new QFrame(parent);
  panel->setGeometry(geometry);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  return panel;
}

// The style draws a check box's box and the gap after it at widths of its
// own, which need not grow with the font as the caption does: a box gets at
// least the width its caption needs, growing away from the panel edge it
// keeps to.
void FitCheckBox(QCheckBox* box, bool keepRightEdge) {
  QRect geometry = box->geometry();
  const int needed = std::max(geometry.width(), box->sizeHint().width());
  if (keepRightEdge)
    geometry.setLeft(geometry.right() + 1 - needed);
  else
    geometry.setWidth(needed);
  box->setGeometry(geometry);
}

}  // namespace

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setTextFormat(Qt::PlainText);
  SetCaption(caption.toStdString());
}

void CaptionLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  QString shown = QString::fromStdString(caption);
  shown.replace('\r', '\n');
  if (shown.endsWith('\n')) shown.chop(1);
  label_->setText(shown);
  // In the user's font where it fits, else in the largest smaller one that
  // does (a set of 1" tiles has steps of 18 significant digits).
  label_->setFont(font());
  for (int shrink = 1; shrink < 40; ++shrink) {
    const QSize needed = QFontMetrics(label_->font()).size(0, shown);
    if ((room_.width() <= 0 || needed.width() <= room_.width()) && (room_.height() <= 0 || needed.height() <= room_.height()))
      break;
    QFont smaller = font();
    const double scale = 1 - shrink / 50.0;
    if (smaller.pixelSize() > 0)
      smaller.setPixelSize(std::max(1, static_cast<int>(smaller.pixelSize() * scale)));
    else
      smaller.setPointSizeF(smaller.pointSizeF() * scale);
    label_->setFont(smaller);
  }
  label_->adjustSize();
  resize(label_->size());
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle(kTitle);
  setWindowIcon(ProgramIcon());
  // Tiles in GeoTIFF, netCDF, zip archives: read through GDAL, as written.
  UseGdalRasters();
  // The window shows its texts in the application's font, which the user
  // may have set larger; the layout grows from it (see BuildControls).
  BuildMenu();
  BuildControls();
  move(145, 70);
  // Single border, not resizable: the client area is fixed.
  setFixedSize(sizeHint());
  statusBar()->setSizeGripEnabled(false);
  FormCreate();
}

TForm1::~TForm1() {
  FConversion.reset();  // stops a run still going
  TileFilePath.clear();
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  File1 = MainMenu1->addMenu("&File");
  Saveas1 = File1->addAction("&Save as...");
  RecentTiles1 = File1->addMenu("Recent &tiles");
  RecentTiles1->menuAction()->setEnabled(false);  // until a tile is loaded or remembered
  N1 = File1->addSeparator();
  Exit1 = File1->addAction("&Exit");
  Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  Exit1->setShortcutContext(Qt::ApplicationShortcut);
  Process1 = MainMenu1->addMenu("&Convert");
  ToASCII = Process1->addAction("To &ASCII...");
  ToGSGrid1 = Process1->addAction("To GS &Grid...");
  ToOtherFormat1 = Process1->addAction("To other &format...");
  Reading1 = new ReadingMenu(Process1);
  View1 = MainMenu1->addMenu("&View");
  TilePreview1 = View1->addAction("Tile &preview");
  TilePreview1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  TilePreview1->setEnabled(false);  // until a tile is loaded
  WindowAround1 = View1->addAction("Window around &point...");
  WindowAround1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  WindowAround1->setEnabled(false);
  Help1 = MainMenu1->addMenu("&Help");
  About1 = Help1->addAction("&About...");
  const QIcon icon = ProgramIcon();
  Saveas1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  Exit1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  About1->setIcon(icon);

  connect(Saveas1, &QAction::triggered, this, Guarded([this] { Saveas1Click(); }));
  connect(Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(); }));
  connect(ToASCII, &QAction::triggered, this, Guarded([this] { ToASCIIClick(); }));
  connect(ToGSGrid1, &QAction::triggered, this, Guarded([this] { ToGSGrid1Click(); }));
  connect(ToOtherFormat1, &QAction::triggered, this, Guarded([this] { ToOtherFormat1Click(); }));
  connect(TilePreview1, &QAction::triggered, this, Guarded([this] { TilePreview1Click(); }));
  connect(WindowAround1, &QAction::triggered, this, Guarded([this] { WindowAround1Click(); }));
  connect(About1, &QAction::triggered, this, Guarded([this] { About1Click(); }));
}

void TForm1::BuildControls() {
  // The layout is in pixels for the font it was drawn for, scaled to ours.
  const FormScale scale(font());
  auto* client = new QWidget(this);
  client->setFixedSize(scale.Size(387, 258));
  setCentralWidget(client);
  BuildTileChoice(client, scale);
  BuildSummaryPanel(client, scale);
  BuildProgressBar(client, scale);
  BuildEdgePanel(client, scale);
  BuildStatusBar(scale);

  SaveDialog1.defaultExt = "txt";
  SaveDialog1.initialName = "Output";
  SaveDialog1.filter = "ASCII Text|*.txt|All Files|*.*";
  SaveDialog1.overwritePrompt = true;
  SaveDialog1.hideReadOnly = true;
  SaveDialog1.resizable = true;
  SaveDialog1.folderKey = "TextOutput";
  setAcceptDrops(true);
}

void TForm1::BuildTileChoice(QWidget* client, const FormScale& scale) {
  DOTree = new DirectoryTree(client);
  DOTree->setGeometry(scale.Rect(0, 30, 145, 209));
  DriveComboBox1 = new DriveSelector(client);
  DriveComboBox1->setGeometry(scale.Rect(0, 240, 145, 19));
  connect(DOTree, &DirectoryTree::DoubleClicked, this, Guarded([this] { DOTreeDblClick(); }));
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, Guarded([this] { DriveComboBox1Change(); }));
}

void TForm1::BuildSummaryPanel(QWidget* client, const FormScale& scale) {
  Panel1 = LoweredPanel(client, scale.Rect(152, 30, 233, 127));
  Label1 = new CaptionLabel("Label1", Panel1);
  Label1->move(scale.X(8), scale.Y(8));
  Label2 = new CaptionLabel("Selected:", Panel1);
  Label2->move(scale.X(8), scale.Y(104));
  // The summary stays within the panel, above the selection size.
  const int room = Panel1->contentsRect().right() + 1 - Label1->x();
  Label1->SetRoom(QSize(room, Label2->y() - Label1->y()));
  Label2->SetRoom(QSize(room, 0));
  Label2->Label()->setStyleSheet("color: blue;");
  // Beside the summary's first line, which is short.
  lblTiles = new QLabel(Panel1);
  lblTiles->setGeometry(scale.Rect(145, 8, 80, 13));
  lblTiles->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lblTiles->setTextFormat(Qt::PlainText);
}

void TForm1::BuildProgressBar(QWidget* client, const FormScale& scale) {
  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setGeometry(scale.Rect(152, 240, 233, 16));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  FProgress = std::make_unique<WidgetProgressBar>(ProgressBar1);
  // The component chooses the grid file; the conversion writes it through a
  // grid of its own on its worker thread.
  GSGrid1 = new TGSGrid(this);
  GSGrid1->SetProgressBar(FProgress.get());
}

void TForm1::BuildEdgePanel(QWidget* client, const FormScale& scale) {
  Panel2 = LoweredPanel(client, scale.Rect(152, 160, 233, 97));
  auto spin = [this, &scale](int x, int y, EdgeBounds bounds) {
    auto* s = new TSpinExt(Panel2);
    s->Button()->resize(scale.Size(TSpinExt::kButtonWidth, TSpinExt::kButtonHeight));
    s->setGeometry(scale.Rect(x, y, 89, 22));
    s->SetMinValue(bounds.Min);
    s->SetMaxValue(bounds.Max);
    s->SetIncrement(1);
    s->OnChange = [this] { seLon1Change(); };
    return s;
  };
  seLat1 = spin(72, 11, kNorthEdgeBounds);
  seLon1 = spin(8, 35, kWestEdgeBounds);
  seLon2 = spin(136, 35, kEastEdgeBounds);
  seLat2 = spin(72, 59, kSouthEdgeBounds);
  cb10x = new CheckBox("x10", Panel2);
  cb10x->setGeometry(scale.Rect(8, 64, 41, 17));
  FitCheckBox(cb10x, false);
  cb100x = new CheckBox("x100", Panel2);
  cb100x->setGeometry(scale.Rect(184, 64, 41, 17));
  FitCheckBox(cb100x, true);
  // A state change by code runs the handler too, as the tile load relies on.
  cb10x->OnClick = [this] { cb10xClick(); };
  cb100x->OnClick = [this] { cb100xClick(); };
  setTabOrder(seLat1, seLon1);
  setTabOrder(seLon1, seLon2);
  setTabOrder(seLon2, seLat2);
  setTabOrder(seLat2, cb10x);
  setTabOrder(cb10x, cb100x);
}

void TForm1::BuildStatusBar(const FormScale& scale) {
  StatusBar1 = statusBar();
  for (int i = 0; i < 2; ++i) {
    FStatusPanels[i] = new QLabel(StatusBar1);
    // The right-hand panel is 250 wide but the window ends before it does.
    if (i == 0)
      FStatusPanels[i]->setFixedWidth(scale.X(300));
    else
      FStatusPanels[i]->setMaximumWidth(scale.X(250));
    // High enough for a line from the start, so no text changes the bar.
    FStatusPanels[i]->setMinimumHeight(FStatusPanels[i]->fontMetrics().size(0, "0").height());
    StatusBar1->addWidget(FStatusPanels[i], i);
  }
  StatusBar1->setFixedHeight(std::max(scale.Y(19), StatusBar1->sizeHint().height()));
}

QString TForm1::StatusPanel(int index) const { return FStatusPanels[index]->text(); }
void TForm1::SetStatusPanel(int index, const QString& text) { FStatusPanels[index]->setText(text); }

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
  std::shared_ptr<const TileSet> set;
  try {
    set = DiscoverSource(directory);
  } catch (const std::exception& e) {
    // A set is refused whole, and says why: which of its many files is wrong
    // is not for the user to guess.
    LoadFailed();
    CurrentDialogs().ErrorBox(e.what());
    return;
  }
  try {
    if (set)
      TileHeader = set->Box();
    else
      ReadTileHeader(TileHeaderPath(directory), TileHeader);
    FLoadedSet = std::move(set);
    ShowLoadedTile(directory);
  } catch (const std::exception&) {
    // A tile that cannot be read leaves the window as it looks without one.
    LoadFailed();
  }
}

void TForm1::ShowLoadedTile(const std::string& directory) {
  const DemTileHeader& h = TileHeader;
  Label1->SetCaption(FLoadedSet ? TileSummaryText(*FLoadedSet) : TileSummaryText(h));
  Label2->SetCaption(SelectionText(h.NumRow, h.NumCol));

  const std::size_t tiles = FLoadedSet ? FLoadedSet->Tiles().size() : 0;
  lblTiles->setText(tiles == 0   ? QString()
                    : tiles == 1 ? QString("1 tile")
                                 : QString::fromStdString(FormatInteger(static_cast<std::int64_t>(tiles)) + " tiles"));

  // Every value write may run the change handler, which may fail the load.
  const TileEdgeSetup edges = EdgesForTile(h, FLoadedSet && FLoadedSet->Wraps());
  ApplyEdge(seLat1, edges.North);
  ApplyEdge(seLat2, edges.South);
  ApplyEdge(seLon1, edges.West);
  ApplyEdge(seLon2, edges.East);

  SetStatusPanel(1, QString::fromStdString(PointCountText(PointCount(h.NumRow, h.NumCol, Limits()))));
  SetEdgeControlsVisible(true);
  cb10x->SetChecked(false);
  cb100x->SetChecked(false);

  // A centre typed for another tile would mostly lie beside this one.
  if (FWindowAroundEntries && directory != FLoadedTileDir) {
    FWindowAroundEntries->latitude.clear();
    FWindowAroundEntries->longitude.clear();
  }
  FLoadedTileDir = directory;
  DOTree->RevealCurrent();
  AddRecentTile(directory);
  TilePreview1->setEnabled(true);
  WindowAround1->setEnabled(Process1->menuAction()->isEnabled());
  if (FPreview && FPreview->isVisible()) {
    ShowLoadedInPreview();
    FPreview->SetEdges(EdgeValues());
  }
}

void TForm1::ShowLoadedInPreview() {
  if (FLoadedSet)
    FPreview->ShowSet(FLoadedSet);
  else
    FPreview->ShowTile(TileHeader, FLoadedTileDir);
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

const SelectionLimits& TForm1::Limits() const {
  return FLoadedSet ? FLoadedSet->Limits() : kTileSelectionLimits;
}

std::shared_ptr<const TileSet> TForm1::ConversionSource() {
  const std::string directory = DOTree->Directory().toStdString();
  if (FLoadedSet && directory == FLoadedSet->Directory()) return FLoadedSet->WithReading(Reading1->Reading());
  TileFilePath = orolith::TileSamplePath(directory);
  return TileSet::SingleTile(TileHeader, TileFilePath);
}

void TForm1::LoadFailed() {
  FLoadedTileDir.clear();
  FLoadedSet.reset();
  lblTiles->clear();
  TilePreview1->setEnabled(false);
  WindowAround1->setEnabled(false);
  if (FPreview) FPreview->ClearTile();
  setWindowTitle(kTitle);
  Label1->SetCaption("");
  Label2->SetCaption("");
  SetEdgeControlsVisible(false);
  SetStatusPanel(1, "");
}

void TForm1::seLon1Change() {
  const Edges<float> e = EdgeValues();
  // First, so that an error below leaves no stale rectangle.
  if (FPreview) FPreview->SetEdges(e);
  const SelectionSize size = ComputeSelectionSize(TileHeader, e.North, e.South, e.West, e.East, Limits());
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
  const std::int32_t rowStep = StepFromText(CurrentDialogs().InputBox("Input Row Step", "NR= ", "1"));
  if (rowStep == 0) {
    CurrentDialogs().ErrorBox(kRowStepMustNotBeZero);
    return;
  }
  const std::int32_t colStep = StepFromText(CurrentDialogs().InputBox("Input Col Step", "NC= ", "1"));
  ExportAscii(rowStep, colStep);
}

// Both conversions keep the other commands, the output choice and the tile
// choice away while they run: that keeps the module state in one hand.
void TForm1::SetConversionCommandsEnabled(bool enabled) {
  if (FPreview) FPreview->SetEditingEnabled(enabled);
  WindowAround1->setEnabled(enabled && !FLoadedTileDir.empty());
  RecentTiles1->menuAction()->setEnabled(enabled && !FRecentTiles.empty());
  Process1->menuAction()->setEnabled(enabled);
  Saveas1->setEnabled(enabled);
  DOTree->setEnabled(enabled);
  DriveComboBox1->setEnabled(enabled);
}

void TForm1::LockForConversion() {
  SetConversionCommandsEnabled(false);
  Panel2->hide();
}

void TForm1::UnlockAfterConversion() {
  SetConversionCommandsEnabled(true);
  Panel2->show();
}

// The text conversion runs in the background as the grids do: the window
// stays responsive, and closing it stops the conversion.
bool TForm1::ExportAscii(int RowStep, int ColStep) {
  LockForConversion();
  bConversionRunning = true;
  bTextConversion = true;
  try {
    StartConversion({ConversionSource(), EdgeValues(), TextSteps{RowStep, ColStep}, {}},
                    [path = SaveDialog1FileName] { return std::make_unique<TextSink>(path); });
  } catch (...) {
    ConversionEnded(nullptr);
    throw;
  }
  return true;
}

void TForm1::ToGSGrid1Click() {
  StartGridExport(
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
  StartGridExport([this, &driver] { return ChooseRasterFile(driver); },
                  [&driver](const std::string& output) -> SinkMaker {
                    return [request = RasterExportRequest{output, driver, {}}] {
                      return std::make_unique<RasterSink>(request);
                    };
                  });
}

std::optional<std::string> TForm1::ChooseRasterFile(std::string& driver) {
  const std::vector<RasterFormat>& formats = OfferedRasterFormats();
  FileDialogOptions options;
  options.title = "Save As Other Format...";
  for (const RasterFormat& f : formats)
    options.filter += std::string(options.filter.empty() ? "" : "|") + f.Title + "|*" + f.Extension;
  int chosen = FRasterFormatIndex;
  options.filterIndex = &chosen;
  options.defaultExt = formats[static_cast<std::size_t>(chosen)].Extension + 1;
  options.overwritePrompt = true;
  const std::optional<std::string> path = CurrentDialogs().SaveFile(options);
  if (!path) return std::nullopt;
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < formats.size()) FRasterFormatIndex = chosen;
  driver = formats[static_cast<std::size_t>(FRasterFormatIndex)].Driver;
  return path;
}

void TForm1::StartGridExport(const std::function<std::optional<std::string>()>& chooseOutput,
                             const MakeSink& makeSink) {
  // The panel goes only once a file is chosen.
  bConversionRunning = true;
  bTextConversion = false;
  SetConversionCommandsEnabled(false);
  ConversionRequest request{ConversionSource(), EdgeValues(), std::nullopt, {}};
  try {
    PlanConversion(request);
  } catch (const std::exception& e) {
    CurrentDialogs().ErrorBox(e.what());
    ConversionEnded(nullptr);
    return;
  }
  try {
    const std::optional<std::string> output = chooseOutput();
    if (!output) {
      ConversionEnded(nullptr);
      return;
    }
    Panel2->hide();
    SetStatusPanel(0, QString::fromStdString(*output));
    StartConversion(std::move(request), makeSink(*output));
  } catch (...) {
    // Whatever failed before the worker took over, the window comes back.
    ConversionEnded(nullptr);
    throw;
  }
}

void TForm1::StartConversion(ConversionRequest request, SinkMaker makeSink) {
  // The outcome arrives as a queued call: an error there must not unwind
  // through the event loop's frames.
  FConversion = std::make_unique<ConversionJob>(
      ConversionWork(std::move(request), std::move(makeSink)), this, Progress(),
      [this](const ConversionOutcome& outcome) { Guarded([this, &outcome] { ConversionEnded(&outcome); })(); });
  FConversion->Start();
}

void TForm1::ConversionEnded(const ConversionOutcome* outcome) {
  if (FConversion) {
    FConversion->ApplyProgress();
    FConversion.reset();  // the worker has delivered its outcome and ends
  }
  const bool text = bTextConversion;
  if (!outcome) {
    UnlockAfterConversion();
    bConversionRunning = false;
    return;
  }
  const bool written = outcome->Result == ConversionResult::Written;
  // A text written beeps before the window comes back and tells its count
  // after; everything else comes back first and tells then.
  if (text && written)
    for (int i = 0; i < 3; ++i) CurrentDialogs().Beep();
  UnlockAfterConversion();
  bConversionRunning = false;
  for (const std::string& error : outcome->Errors) CurrentDialogs().ErrorBox(error);
  if (text && written) CurrentDialogs().MessageBox(RecordsMessage(outcome->Records));
  if (!text && written)
    for (int i = 0; i < 3; ++i) CurrentDialogs().Beep();
}

void TForm1::TilePreview1Click() {
  if (!FPreview) {
    FPreview = new TilePreviewWindow(this);
    connect(FPreview, &TilePreviewWindow::EdgesChosen, this,
            [this](const Edges<std::optional<float>>& e) { Guarded([&] { WriteEdges(e); })(); });
    connect(FPreview, &TilePreviewWindow::Dropped, this,
            [this](const QMimeData* data) { Guarded([&] { OpenDropped(data); })(); });
    if (!FSettings || !FPreview->restoreGeometry(FSettings->Geometry("Preview")))
      FPreview->move(frameGeometry().topRight() + QPoint(8, 0));
  }
  if (!FPreview->isVisible()) {
    // The conversions disable the "Convert" menu while they run.
    FPreview->SetEditingEnabled(Process1->menuAction()->isEnabled());
    if (!FLoadedTileDir.empty()) ShowLoadedInPreview();
    FPreview->SetEdges(EdgeValues());
    FPreview->show();
  }
  FPreview->raise();
  FPreview->activateWindow();
}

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
  WindowAroundDialog dialog(TileHeader, FLoadedSet ? FrameOf(*FLoadedSet) : WindowFrame{}, entries, this);
  if (ExecModal(dialog) != QDialog::Accepted) return;
  FWindowAroundEntries = dialog.CurrentEntries();
  const std::optional<TileWindow>& w = dialog.Result();
  if (!w) return;
  WriteEdges({w->North, w->South, w->West, w->East});
  if (!w->CutMessage.empty()) CurrentDialogs().MessageBox(w->CutMessage);
}

void TForm1::UseSettings(ProgramSettings* settings) {
  FSettings = settings;
  FRecentTiles = settings->RecentTiles();
  RebuildRecentMenu();
  const QByteArray geometry = settings->Geometry("Main");
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  if (settings->PreviewOpen()) TilePreview1Click();
  // Told once the window is up rather than before it.
  QTimer::singleShot(0, this, Guarded([this] { ReportSettingsProblem(); }));
}

void TForm1::ReportSettingsProblem() {
  if (!FSettings) return;
  const std::string problem = FSettings->TakeProblem();
  if (!problem.empty()) CurrentDialogs().WarningBox(problem);
}

void TForm1::AddRecentTile(const std::string& dir) {
  FRecentTiles = WithRecentTile(FRecentTiles, dir);
  SaveRecentTiles();
}

void TForm1::SaveRecentTiles() {
  RebuildRecentMenu();
  if (!FSettings) return;
  FSettings->SetRecentTiles(FRecentTiles);
  FSettings->Save();
  ReportSettingsProblem();
}

void TForm1::RebuildRecentMenu() {
  RecentTiles1->clear();
  int number = 0;
  for (const std::string& dir : FRecentTiles) {
    QString path = QString::fromStdString(dir);
    path.replace("&", "&&");
    QAction* entry = RecentTiles1->addAction("&" + QString::number(++number) + " " + path);
    connect(entry, &QAction::triggered, this, Guarded([this, dir] { OpenRecentTile(dir); }));
  }
  RecentTiles1->menuAction()->setEnabled(!FRecentTiles.empty() && DOTree->isEnabled());
}

void TForm1::OpenRecentTile(const std::string& dir) {
  if (!QFileInfo::exists(QString::fromStdString(dir))) {
    FRecentTiles = WithoutRecentTile(FRecentTiles, dir);
    SaveRecentTiles();
    CurrentDialogs().WarningBox(dir + " is not there any more: it has been taken off the recent tiles.");
    return;
  }
  OpenTile(QString::fromStdString(dir));
}

bool TForm1::OpenDropped(const QMimeData* data) {
  const QString dir = DroppedTileDirectory(data);
  // A conversion holds the tree, and with it the tile, until it ends.
  if (dir.isEmpty() || !DOTree->isEnabled()) return false;
  OpenTile(dir);
  return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedTileDirectory(event->mimeData()).isEmpty() && DOTree->isEnabled()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  // Qt's event code is not built to be unwound through.
  Guarded([&] {
    if (OpenDropped(event->mimeData())) event->acceptProposedAction();
  })();
}

void TForm1::SaveWindows() {
  if (!FSettings) return;
  FSettings->SetGeometry("Main", saveGeometry());
  if (FPreview) FSettings->SetGeometry("Preview", FPreview->saveGeometry());
  FSettings->SetPreviewOpen(FPreview && FPreview->isVisible());
  FSettings->Save();
  ReportSettingsProblem();
}

void TForm1::closeEvent(QCloseEvent* event) {
  SaveWindows();  // while the preview is still open
  if (FPreview) FPreview->close();
  // A running conversion stops at its next row and removes its unfinished
  // files before the program ends.
  FConversion.reset();
  QMainWindow::closeEvent(event);
}

}  // namespace orolith
