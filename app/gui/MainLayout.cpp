// The main window's layout: its menu and controls, placed in pixels for the
// font the layout was drawn for and scaled to the application's, each
// control's event connected to its handler.
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/WindowTexts.h"
#include "app/gui/DirectoryTree.h"
#include "app/gui/FormScale.h"
#include "app/gui/Main.h"
#include "app/gui/ReadingMenu.h"
#include "app/qt/Artwork.h"
#include "controls/gui/cmSpinExt.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/gui/Application.h"
#include "platform/gui/CheckBox.h"
#include "platform/gui/WidgetProgressBar.h"

namespace orolith {

namespace {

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
  label_->adjustSize();
  resize(label_->size());
}

void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  File1 = MainMenu1->addMenu("&File");
  Saveas1 = File1->addAction("&Save as...");
  OpenOutline1 = File1->addAction("Open &outline...");
  OpenOutline1->setEnabled(false);  // until a tile is loaded, which it is placed over
  ClearOutline1 = File1->addAction("&Clear outline");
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
  Products1 = Process1->addAction("&Products...");
  Reading1 = new ReadingMenu(Process1);
  Process1->addSeparator();
  // With what every conversion above writes, out of the way of the tile's
  // fixed layout; its text names the grid chosen for the window now.
  OutputGrid1 = Process1->addAction("&Output grid...");
  OutputGrid1->setEnabled(false);  // until a tile is loaded, whose window it names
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
  connect(OpenOutline1, &QAction::triggered, this, Guarded([this] { OpenOutline1Click(); }));
  connect(ClearOutline1, &QAction::triggered, this, Guarded([this] { ClearOutline1Click(); }));
  connect(Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(); }));
  connect(ToASCII, &QAction::triggered, this, Guarded([this] { ToASCIIClick(); }));
  connect(ToGSGrid1, &QAction::triggered, this, Guarded([this] { ToGSGrid1Click(); }));
  connect(ToOtherFormat1, &QAction::triggered, this, Guarded([this] { ToOtherFormat1Click(); }));
  connect(Products1, &QAction::triggered, this, Guarded([this] { Products1Click(); }));
  connect(OutputGrid1, &QAction::triggered, this, Guarded([this] { OutputGrid1Click(); }));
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
  FClientDesign = client->size();
  // What follows the summary's panel when a summary needs more room than
  // the design gives it (FitSummaryPanel).
  Anchor(DOTree, 0, false, false, true);
  Anchor(DriveComboBox1, 0, false, true, false);
  Anchor(lblOutline, 0, true, false, false);
  Anchor(Panel1, 0, true, false, true);
  Anchor(Label2, 0, false, true, false);
  Anchor(lblTiles, 1, false, false, false);
  Anchor(Panel2, 0, true, true, false);
  Anchor(seLat1, 0.5, false, false, false);
  Anchor(seLat2, 0.5, false, false, false);
  Anchor(seLon2, 1, false, false, false);
  Anchor(cb100x, 1, false, false, false);
  Anchor(ProgressBar1, 0, true, true, false);

  SaveDialog1.defaultExt = "txt";
  SaveDialog1.initialName = "Output";
  SaveDialog1.filter = "ASCII Text|*.txt|All Files|*.*";
  SaveDialog1.overwritePrompt = true;
  SaveDialog1.hideReadOnly = true;
  SaveDialog1.resizable = true;
  SaveDialog1.folderKey = "TextOutput";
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
  // The summary's short lines leave too little room beside them for a file
  // name; the band above the panels is free, and the name starts where the
  // summary's lines do.
  lblOutline = new QLabel(client);
  lblOutline->setGeometry(scale.Rect(160, 10, 225, 15));
  lblOutline->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lblOutline->setTextFormat(Qt::PlainText);
  Panel1 = LoweredPanel(client, scale.Rect(152, 30, 233, 127));
  Label1 = new CaptionLabel("Label1", Panel1);
  Label1->move(scale.X(8), scale.Y(8));
  Label2 = new CaptionLabel("Selected:", Panel1);
  Label2->move(scale.X(8), scale.Y(104));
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

void TForm1::Anchor(QWidget* widget, double right, bool wider, bool down, bool taller) {
  FAnchored.push_back({widget, widget->geometry(), right, wider, down, taller});
}

void TForm1::FitSummaryPanel() {
  const auto designOf = [this](const QWidget* w) {
    return std::find_if(FAnchored.begin(), FAnchored.end(), [w](const Anchored& a) { return a.Widget == w; })->Design;
  };
  const QRect panel = designOf(Panel1);
  // The selection never holds more rows and columns than what is loaded.
  const std::string widestSelection =
      Label2->Caption().empty() ? std::string() : SelectionText(TileHeader.NumRow, TileHeader.NumCol);
  const int textWidth = std::max(Label1->width(), Label2->Label()->fontMetrics().horizontalAdvance(
                                                      QString::fromStdString(widestSelection)));
  // Up to the frame, as the design's own summaries reach; a panel that has
  // to grow anyway keeps half the left-hand margin on the right.
  const int over = Label1->x() + textWidth + Panel1->frameWidth() - panel.width();
  const int wider = over > 0 ? over + Label1->x() / 2 : 0;
  const int taller = std::max(0, Label1->y() + Label1->height() - designOf(Label2).y());
  for (const Anchored& a : FAnchored) {
    QRect place = a.Design.translated(static_cast<int>(std::lround(a.Right * wider)), a.Down ? taller : 0);
    if (!a.Wider && !a.Taller) {
      a.Widget->move(place.topLeft());
      continue;
    }
    if (a.Wider) place.setWidth(place.width() + wider);
    if (a.Taller) place.setHeight(place.height() + taller);
    a.Widget->setGeometry(place);
  }
  centralWidget()->setFixedSize(FClientDesign + QSize(wider, taller));
  // Single border, not resizable: the window is as large as its controls.
  if (layout()) layout()->activate();
  setFixedSize(sizeHint());
}

QString TForm1::StatusPanel(int index) const { return FStatusPanels[index]->text(); }
void TForm1::SetStatusPanel(int index, const QString& text) { FStatusPanels[index]->setText(text); }

}  // namespace orolith
