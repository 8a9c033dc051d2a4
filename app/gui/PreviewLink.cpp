/*
 * Keeps the main window's single tile preview. Open creates it on first use, connects its edge
 * drags and drops to the handlers, and places it. The other setters forward to the preview only
 * once it exists. The outline and footprint are also stored here, so every Open applies them
 * again. ShowLoaded picks a tile set or a single tile from loaded_.
 */
#include "app/gui/PreviewLink.h"

#include <QMimeData>
#include <QPoint>

#include <utility>

#include "app/LoadedTile.h"
#include "app/gui/TilePreview.h"
#include "platform/gui/Application.h"

namespace orolith {

PreviewLink::PreviewLink(QWidget* window, const LoadedTile& loaded, Handlers handlers)
    : window_(window), loaded_(loaded), handlers_(std::move(handlers)) {}

bool PreviewLink::Shown() const { return preview_ && preview_->isVisible(); }

void PreviewLink::Open(const Edges<float>& edges, bool editing) {
  if (!preview_) {
    preview_ = new TilePreviewWindow(window_);
    QObject::connect(preview_, &TilePreviewWindow::EdgesChosen, window_,
                     [this](const Edges<std::optional<float>>& e) { Guarded([&] { handlers_.edgesChosen(e); })(); });
    QObject::connect(preview_, &TilePreviewWindow::Dropped, window_,
                     [this](const QMimeData* data) { Guarded([&] { handlers_.dropped(data); })(); });
    // Placement happens only once, at creation; when place reports that the preview was never
    // placed, it goes 8 pixels right of the main window's frame.
    if (!handlers_.place(*preview_)) preview_->move(window_->frameGeometry().topRight() + QPoint(8, 0));
  }
  // The state is pushed only when the preview goes from hidden to shown; a preview already visible
  // is just raised.
  if (!preview_->isVisible()) {
    preview_->SetEditingEnabled(editing);
    if (loaded_.Loaded()) ShowLoaded();
    preview_->SetEdges(edges);
    preview_->SetOutline(outline_);
    preview_->SetFootprint(footprint_);
    preview_->show();
  }
  preview_->raise();
  preview_->activateWindow();
}

void PreviewLink::TileLoaded(const Edges<float>& edges) {
  // While hidden nothing is pushed; the next Open shows the tile instead.
  if (!Shown()) return;
  ShowLoaded();
  preview_->SetEdges(edges);
}

void PreviewLink::TileGone() {
  // Clears the preview even while it is hidden, so a later Open without a tile shows it empty.
  if (preview_) preview_->ClearTile();
}

void PreviewLink::SetEdges(const Edges<float>& edges) {
  if (preview_) preview_->SetEdges(edges);
}

void PreviewLink::SetOutline(std::shared_ptr<const Outline> outline) {
  // Kept even while no preview exists, so Open can apply it later.
  outline_ = std::move(outline);
  if (preview_) preview_->SetOutline(outline_);
}

void PreviewLink::SetFootprint(OutlineRing footprint) {
  footprint_ = std::move(footprint);
  if (preview_) preview_->SetFootprint(footprint_);
}

void PreviewLink::SetEditingEnabled(bool enabled) {
  if (preview_) preview_->SetEditingEnabled(enabled);
}

void PreviewLink::Close() {
  if (preview_) preview_->close();
}

// Requires preview_ to exist; every caller checks that first.
void PreviewLink::ShowLoaded() {
  if (loaded_.Set())
    preview_->ShowSet(loaded_.Set());
  else
    preview_->ShowTile(loaded_.Header, loaded_.Directory());
}

}  // namespace orolith
