// The tile preview as the main window keeps it beside itself: made when it
// is first opened and placed where it was left (else to the window's right),
// shown the loaded tile, the selection as the spin edits hold it, the
// outline the window holds and the target grid's footprint, and kept from drawing edges while a conversion
// runs. The edges a drag chose
// and what is dropped on it go back to the window.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "conversion/Outline.h"
#include "conversion/SelectionWindow.h"

class QMimeData;
class QWidget;

namespace orolith {

class LoadedTile;
class TilePreviewWindow;

class PreviewLink {
 public:
  struct Handlers {
    // The edges a drag chose, to be written into the spin edits.
    std::function<void(const Edges<std::optional<float>>&)> edgesChosen;
    // Something that may be a tile, dropped on the preview.
    std::function<void(const QMimeData*)> dropped;
    // Puts a new preview where it was left; false when it was never placed.
    std::function<bool(QWidget& preview)> place;
  };

  // window: the main window, the preview's parent; loaded: what it shows.
  PreviewLink(QWidget* window, const LoadedTile& loaded, Handlers handlers);

  // Null until it is first opened.
  TilePreviewWindow* Preview() const { return preview_; }
  bool Shown() const;

  // "Tile preview": made if need be, shown with the loaded tile (if any),
  // the edges and the drags allowed or not, then raised.
  void Open(const Edges<float>& edges, bool editing);
  // A tile just loaded, shown with its edges while the preview is open.
  void TileLoaded(const Edges<float>& edges);
  // No tile any more: the preview stays, empty.
  void TileGone();
  void SetEdges(const Edges<float>& edges);
  // The outline drawn over the relief (null: none), now and whenever the
  // preview is opened.
  void SetOutline(std::shared_ptr<const Outline> outline);
  // The target grid's footprint drawn over the relief (empty: none), now
  // and whenever the preview is opened.
  void SetFootprint(OutlineRing footprint);
  void SetEditingEnabled(bool enabled);
  void Close();

 private:
  void ShowLoaded();

  QWidget* const window_;
  const LoadedTile& loaded_;
  const Handlers handlers_;
  TilePreviewWindow* preview_ = nullptr;  // a child of window_
  std::shared_ptr<const Outline> outline_;
  OutlineRing footprint_;
};

}  // namespace orolith
