// The tile preview: a resizable window of its own beside the main window
// that shows the loaded tile and the selection, and lets the selection be
// drawn with the mouse. The main window tells it what is loaded, where the
// edges are and whether a conversion locks them; it hands back the edges a
// drag chose.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <utility>

#include "sources/TileSet.h"
#include "app/gui/TilePreviewView.h"

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMimeData;

namespace orolith {

class ReliefLoader;

class TilePreviewWindow : public QWidget {
  Q_OBJECT
 public:
  // A top-level window of its own, closed with its parent.
  explicit TilePreviewWindow(QWidget* parent);
  ~TilePreviewWindow() override;

  // The tile loaded from dir (header as read): its samples are read once on
  // a worker thread and the image follows; until then the area says so.
  void ShowTile(const DemTileHeader& header, const std::string& dir);
  // A tile set as one tile covering its box (a single tile's set as
  // ShowTile shows it): its overview is read on a worker thread and the
  // image follows; closer views read the samples they show as they are shown.
  void ShowSet(std::shared_ptr<const TileSet> set, const TileSetRelief::Options& options = {});
  // No tile: the window stays, empty.
  void ClearTile();
  void SetEdges(const Edges<float>& edges) { view_->SetEdges(edges); }
  void SetOutline(std::shared_ptr<const Outline> outline) { view_->SetOutline(std::move(outline)); }
  void SetFootprint(OutlineRing footprint) { view_->SetFootprint(std::move(footprint)); }
  void SetEditingEnabled(bool enabled) { view_->SetEditingEnabled(enabled); }

  TilePreviewView* View() const { return view_; }
  QLabel* StatusLine() const { return status_; }
  // The tile's samples (a set's overview) are being read or the pyramid built.
  bool Loading() const;

 signals:
  // The view's: the edges a drag chose, to be written into the spin edits.
  void EdgesChosen(const Edges<std::optional<float>>& edges);
  // Something that may be a tile was dropped on the window; the main window
  // loads it.
  void Dropped(const QMimeData* data);

 protected:
  // Closing releases the tile's heights; the main window shows the tile
  // again when the preview is opened again.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TilePreviewView* view_;
  QLabel* status_;
  std::unique_ptr<ReliefLoader> loader_;
};

}  // namespace orolith
