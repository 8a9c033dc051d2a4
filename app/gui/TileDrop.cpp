/*
 * Turns a drop of one local file on a window into a call to open with SourcePathOf that file, but
 * only while tileChoice is enabled. The event filter installed on the window accepts or refuses
 * the drag when it enters, and runs Drop inside Guarded when it is dropped.
 */
#include "app/gui/TileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/gui/Application.h"
#include "sources/Sources.h"

namespace orolith {

QString DroppedTileDirectory(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  // Two files, or a single non-local URL, give an empty string, which callers take as no tile.
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return QString::fromStdString(SourcePathOf(urls.front().toLocalFile().toStdString()));
}

TileDropTarget::TileDropTarget(QWidget* window, const QWidget* tileChoice,
                               std::function<void(const QString& dir)> open)
    : QObject(window), tileChoice_(tileChoice), open_(std::move(open)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool TileDropTarget::Drop(const QMimeData* data) {
  const QString dir = DroppedTileDirectory(data);
  // While tileChoice is disabled the drop is refused, even though it holds a tile.
  if (dir.isEmpty() || !tileChoice_->isEnabled()) return false;
  open_(dir);
  return true;
}

bool TileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DragEnter) {
    auto* enter = static_cast<QDragEnterEvent*>(event);
    if (!DroppedTileDirectory(enter->mimeData()).isEmpty() && tileChoice_->isEnabled())
      enter->acceptProposedAction();
    else
      enter->ignore();
    // Returning true keeps the window's own drag handlers from seeing the event.
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    // Refused first, so the drop is accepted only once Drop has returned true.
    drop->ignore();
    // Qt's event code is not built to be unwound through.
    Guarded([&] {
      if (Drop(drop->mimeData())) drop->acceptProposedAction();
    })();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace orolith
