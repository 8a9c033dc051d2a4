// The main window: a directory tree to reach a tile, the tile's summary, four
// spin edits for the edges of the window to convert, and the conversions.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "app/TileEdges.h"
#include "sources/TileHeader.h"
#include "sources/TileSet.h"
#include "app/gui/ConversionJob.h"
#include "app/gui/TilePreviewView.h"
#include "app/gui/WindowAroundDialog.h"
#include "platform/Dialogs.h"
#include "platform/ProgressBar.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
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
class TilePreviewWindow;
class WidgetProgressBar;

// A label whose caption is kept exactly as set (the summary ends its lines
// with a lone carriage return) and shown with real line breaks.
class CaptionLabel : public QWidget {
  Q_OBJECT
 public:
  CaptionLabel(const QString& caption, QWidget* parent);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  QLabel* Label() const { return label_; }
  // The most room the caption may take (an empty height: any); a caption
  // larger in the user's font is shown in a smaller one that fits.
  void SetRoom(const QSize& room) { room_ = room; }

 private:
  std::string caption_;
  QLabel* label_;
  QSize room_;
};

class TForm1 : public QMainWindow {
  Q_OBJECT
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
  QMenu* RecentTiles1;
  QAction* N1;
  QAction* Exit1;
  QMenu* Process1;
  QAction* ToASCII;
  QAction* ToGSGrid1;
  QAction* ToOtherFormat1;
  ReadingMenu* Reading1;  // how a set's coarser tiles and its gaps are read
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
  DemTileHeader TileHeader{};
  std::string TileFilePath;
  // The tile set loaded last; null for a tile, and while none is loaded.
  const std::shared_ptr<const TileSet>& LoadedSet() const { return FLoadedSet; }

  // Event handlers.
  void FormCreate();
  void DOTreeDblClick();
  void DriveComboBox1Change();
  void seLon1Change();
  void cb10xClick();
  void cb100xClick();
  void Saveas1Click();
  void Exit1Click();
  void ToASCIIClick();
  bool ExportAscii(int RowStep, int ColStep);
  void ToGSGrid1Click();
  void ToOtherFormat1Click();
  void TilePreview1Click();
  void WindowAround1Click();
  void About1Click();

  // Opens the tree on the directory dir and loads the tile there, as a
  // double-click on it does (a directory without a tile takes the load's
  // failure path, and the tree still shows it).
  void OpenTile(const QString& dir);

  // From now on the window keeps its place, the preview's place and whether
  // it is open, and the recent tiles in settings (not owned, outliving the
  // window): the window moves to where it was left and the preview opens if
  // it was open. What the window shows stays as at any start.
  void UseSettings(ProgramSettings* settings);
  // The tiles and sets loaded last, newest first ("Recent tiles").
  const std::vector<std::string>& RecentTiles() const { return FRecentTiles; }
  // A recent tile chosen: loaded as a double-click does, or, when it is no
  // longer there, taken off the list with a message.
  void OpenRecentTile(const std::string& dir);
  // A tile or set directory, or one of a tile's files, dropped on either
  // window: loaded as a double-click on its directory does. False when the
  // drop holds none, or the tree is locked by a conversion.
  bool OpenDropped(const QMimeData* data);

  // Writes the edges given into the spin edits, as if typed, in the order
  // north, south, west, east.
  void WriteEdges(const Edges<std::optional<float>>& edges);

  // The four edge values as the spin edits hold them now.
  Edges<float> EdgeValues() const;
  // True from the start of a conversion (the text, the Surfer 6 grid or
  // another format) until the controls are back.
  bool ConversionRunning() const { return bConversionRunning; }
  // The tile preview once "Tile preview" has opened it; null before.
  TilePreviewWindow* Preview() const { return FPreview; }

  ProgressBar& Progress();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  void BuildControls();
  void BuildTileChoice(QWidget* client, const FormScale& scale);
  void BuildSummaryPanel(QWidget* client, const FormScale& scale);
  void BuildProgressBar(QWidget* client, const FormScale& scale);
  void BuildEdgePanel(QWidget* client, const FormScale& scale);
  void BuildStatusBar(const FormScale& scale);

  // The header just read into TileHeader, from directory: its summary, the
  // edges set up and shown. Raises what the edges' change handler raises.
  void ShowLoadedTile(const std::string& directory);
  // The loaded set (by its overview) or tile in the open preview.
  void ShowLoadedInPreview();
  void LoadFailed();
  static void ApplyEdge(TSpinExt* edit, const EdgeSetup& setup);
  // How far the selection arithmetic counts: a set's box is wider than a tile.
  const SelectionLimits& Limits() const;
  // What a conversion reads: the loaded set while the tree still shows its
  // directory, else the loaded header with the sample file of the tree's
  // directory, as for a tile always.
  std::shared_ptr<const TileSet> ConversionSource();
  // The spin edits and check boxes that stand only while a tile is loaded,
  // in the order they are shown.
  std::array<QWidget*, 6> EdgeControls() const;
  void SetEdgeControlsVisible(bool visible);
  void ScaleIncrements(int factor);

  void SetConversionCommandsEnabled(bool enabled);
  void LockForConversion();
  void UnlockAfterConversion();
  // What the grid conversions share: the window planned (its errors
  // shown), the output chosen (nothing: the user cancelled), then the
  // conversion into the sink makeSink makes for it on a worker.
  using MakeSink = std::function<SinkMaker(const std::string& output)>;
  void StartGridExport(const std::function<std::optional<std::string>()>& chooseOutput, const MakeSink& makeSink);
  // Runs request into makeSink's sink on a worker, the window locked until
  // it ends.
  void StartConversion(ConversionRequest request, SinkMaker makeSink);
  // The save dialog of "To other format...": one file type per format, the
  // one last chosen shown first. The file and GDAL's name for its format.
  std::optional<std::string> ChooseRasterFile(std::string& driver);
  // However a conversion ends, on the user-interface thread.
  void ConversionEnded(const ConversionOutcome* outcome);

  void AddRecentTile(const std::string& dir);
  void RebuildRecentMenu();
  // The list into the settings, and the settings into their file.
  void SaveRecentTiles();
  void SaveWindows();
  // A settings file that cannot be read or written is told of once.
  void ReportSettingsProblem();

  QLabel* FStatusPanels[2];
  std::unique_ptr<WidgetProgressBar> FProgress;
  std::unique_ptr<ConversionJob> FConversion;
  bool bConversionRunning = false;
  bool bTextConversion = false;  // the one running is the text's
  int FRasterFormatIndex = 0;  // in OfferedRasterFormats()
  // The preview and the tile it follows (empty while none is loaded).
  TilePreviewWindow* FPreview = nullptr;
  std::string FLoadedTileDir;
  std::shared_ptr<const TileSet> FLoadedSet;
  ProgramSettings* FSettings = nullptr;
  std::vector<std::string> FRecentTiles;
  // What "Window around point" held when last closed with OK (the centre
  // only while the same tile stays loaded).
  std::optional<WindowAroundDialog::Entries> FWindowAroundEntries;
};

}  // namespace orolith
