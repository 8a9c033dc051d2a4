// The main window: a directory tree to reach a tile, the tile's summary, four
// spin edits for the edges of the window to convert, and the commands. The
// work behind the commands is done by classes of its own, which the window
// owns and calls: loading a tile (LoadedTile), running a conversion
// (ConversionRunner), remembering places and recent tiles (WindowMemory),
// taking drops (TileDropTarget), keeping the preview (PreviewLink), the
// study area's outline (OutlineCommands) and the grid the conversions write
// (OutputGridCommands); the products' dialog (ProductsDialog).
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LoadedTile.h"
#include "app/TileEdges.h"
#include "app/gui/ConversionRunner.h"
#include "app/gui/OutlineCommands.h"
#include "app/gui/OutputGridCommands.h"
#include "app/gui/PreviewLink.h"
#include "app/gui/RasterFileChoice.h"
#include "app/gui/WindowAroundDialog.h"
#include "conversion/Conversion.h"
#include "platform/Dialogs.h"
#include "platform/ProgressBar.h"
#include "sources/TileHeader.h"
#include "sources/TileSet.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

namespace orolith {

class TGSGrid;
class TSpinExt;

class CheckBox;
class DirectoryTree;
class DriveSelector;
class FormScale;
class ProgramSettings;
class ReadingMenu;
class TileDropTarget;
class TilePreviewWindow;
class WidgetProgressBar;
class WindowMemory;

// A label whose caption is kept exactly as set (the summary ends its lines
// with a lone carriage return) and shown with real line breaks.
class CaptionLabel : public QWidget {
  Q_OBJECT
 public:
  CaptionLabel(const QString& caption, QWidget* parent);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  QLabel* Label() const { return label_; }

 private:
  std::string caption_;
  QLabel* label_;
};

class TForm1 : public QMainWindow, private ConversionRunner::Window {
  Q_OBJECT
  // First: TileHeader and TileFilePath below are its fields.
  LoadedTile FSource;

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, named as in the window's layout.
  DirectoryTree* DOTree;
  DriveSelector* DriveComboBox1;
  QStatusBar* StatusBar1;
  QFrame* Panel1;
  CaptionLabel* Label1;
  CaptionLabel* Label2;
  QLabel* lblTiles;  // how many tiles a loaded set has; empty for a tile
  QLabel* lblOutline;  // above Panel1: the outline the conversions are cut to; empty without
  QProgressBar* ProgressBar1;
  QFrame* Panel2;
  TSpinExt* seLat1;
  TSpinExt* seLon1;
  TSpinExt* seLon2;
  TSpinExt* seLat2;
  CheckBox* cb10x;
  CheckBox* cb100x;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* Saveas1;
  QAction* OpenOutline1;
  QAction* ClearOutline1;
  QMenu* RecentTiles1;
  QAction* N1;
  QAction* Exit1;
  QMenu* Process1;
  QAction* ToASCII;
  QAction* ToGSGrid1;
  QAction* ToOtherFormat1;
  QAction* Products1;
  ReadingMenu* Reading1;  // how a set's coarser tiles and its gaps are read
  QAction* OutputGrid1;  // named for the grid chosen and the window
  QMenu* View1;
  QAction* TilePreview1;
  QAction* WindowAround1;
  QMenu* Help1;
  QAction* About1;
  TGSGrid* GSGrid1;
  FileDialogOptions SaveDialog1;
  std::string SaveDialog1FileName;  // the file the text conversion writes

  // The texts of the two status bar panels.
  QString StatusPanel(int index) const;
  void SetStatusPanel(int index, const QString& text);

  // State of the converter for the whole run: the loaded tile's header (a
  // set's box) and the sample file the last conversion of a single tile
  // read. The samples themselves belong to each conversion while it runs.
  DemTileHeader& TileHeader = FSource.Header;
  std::string& TileFilePath = FSource.SampleFile;
  // The tile set loaded last; null for a tile, and while none is loaded.
  const std::shared_ptr<const TileSet>& LoadedSet() const { return FSource.Set(); }

  // Event handlers.
  void FormCreate();
  void DOTreeDblClick();
  void DriveComboBox1Change();
  void seLon1Change();
  void cb10xClick();
  void cb100xClick();
  void Saveas1Click();
  void OpenOutline1Click();
  void ClearOutline1Click();
  void Exit1Click();
  void ToASCIIClick();
  bool ExportAscii(int RowStep, int ColStep);
  void ToGSGrid1Click();
  void ToOtherFormat1Click();
  void Products1Click();
  void OutputGrid1Click();
  void TilePreview1Click();
  void WindowAround1Click();
  void About1Click();

  // Opens the tree on the directory dir and loads the tile there, as a
  // double-click does (a directory without a tile takes the load's
  // failure path, and the tree still shows it).
  void OpenTile(const QString& dir);

  // From now on the window keeps its place, the preview's place and whether
  // it is open, and the recent tiles in settings (not owned, outliving the
  // window): the window moves to where it was left and the preview opens if
  // it was open. What the window shows stays as at any start.
  void UseSettings(ProgramSettings* settings);
  // The tiles and sets loaded last, newest first ("Recent tiles").
  const std::vector<std::string>& RecentTiles() const;

  // Writes the edges given into the spin edits, as if typed, in the order
  // north, south, west, east.
  void WriteEdges(const Edges<std::optional<float>>& edges);

  // The four edge values as the spin edits hold them now.
  Edges<float> EdgeValues() const;
  // True from the start of a conversion (the text, the Surfer 6 grid or
  // another format) until the controls are back.
  bool ConversionRunning() const { return FConversions->Running(); }
  // The tile preview once "Tile preview" has opened it; null before.
  TilePreviewWindow* Preview() const { return FPreviewLink.Preview(); }
  // The outline every conversion of the window is cut to; null while none
  // is open.
  const std::shared_ptr<const Outline>& CurrentOutline() const { return FOutline.Current(); }
  // The grid and heights every conversion of the window is written with.
  const OutputChoice& CurrentOutputChoice() const { return FOutputGrid.Choice(); }

  ProgressBar& Progress();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The layout (MainLayout.cpp).
  void BuildMenu();
  void BuildControls();
  void BuildTileChoice(QWidget* client, const FormScale& scale);
  void BuildSummaryPanel(QWidget* client, const FormScale& scale);
  void BuildProgressBar(QWidget* client, const FormScale& scale);
  void BuildEdgePanel(QWidget* client, const FormScale& scale);
  void BuildStatusBar(const FormScale& scale);
  // Where a control lies in the design, and how it follows the summary's
  // panel when that grows: moved right by Right times the growth in width
  // (0, a half or all of it), wider by all of it, moved down or taller by
  // the growth in height.
  struct Anchored {
    QWidget* Widget;
    QRect Design;
    double Right = 0;
    bool Wider = false, Down = false, Taller = false;
  };
  void Anchor(QWidget* widget, double right, bool wider, bool down, bool taller);
  // The summary's panel as large as the summary and the largest selection
  // size of what is loaded need in the user's font, never smaller than the
  // design's; the controls beside and below it and the window follow.
  void FitSummaryPanel();

  // The header just read, from directory (anotherTile: not the one shown
  // before): its summary, the edges set up and shown. Raises what the
  // edges' change handler raises.
  void ShowLoadedTile(const std::string& directory, bool anotherTile);
  void LoadFailed();
  static void ApplyEdge(TSpinExt* edit, const EdgeSetup& setup);
  // The spin edits and check boxes that stand only while a tile is loaded,
  // in the order they are shown.
  std::array<QWidget*, 6> EdgeControls() const;
  void SetEdgeControlsVisible(bool visible);
  void ScaleIncrements(int factor);
  // The outline held now named in the panel and drawn on the preview.
  void ShowOutline(const std::shared_ptr<const Outline>& outline);
  // The grids' window over the loaded source as the edges stand; unset
  // without a tile or while the edges select none.
  std::optional<GridGeometry> WindowGrid() const;
  // The output grid's command named and its footprint drawn for the window
  // as it stands.
  void ShowOutputGrid();
  // Whether the commands a conversion locks are free (the "Convert" menu is
  // disabled while one runs).
  bool CommandsFree() const;

  // What a conversion with steps (the text's) or without (the grids') reads.
  ConversionRequest RequestWith(std::optional<TextSteps> steps);
  // The locks of a conversion (ConversionRunner::Window).
  void SetConversionCommandsEnabled(bool enabled) override;
  void SetEdgePanelShown(bool shown) override;
  void ShowOutputFile(const std::string& path) override;

  QLabel* FStatusPanels[2];
  std::vector<Anchored> FAnchored;
  QSize FClientDesign;
  std::unique_ptr<WidgetProgressBar> FProgress;
  PreviewLink FPreviewLink;
  OutlineCommands FOutline;
  OutputGridCommands FOutputGrid;
  // Made once the controls they use are.
  std::unique_ptr<WindowMemory> FMemory;
  std::unique_ptr<ConversionRunner> FConversions;
  TileDropTarget* FDrops = nullptr;  // a child of the window
  RasterFileChoice FRasterFile;
  // What "Window around point" held when last closed with OK (the centre
  // only while the same tile stays loaded).
  std::optional<WindowAroundDialog::Entries> FWindowAroundEntries;
};

}  // namespace orolith
