#include "app/gui/TileDrop.h"

#include <QMimeData>
#include <QUrl>

#include "sources/Sources.h"

namespace orolith {

QString DroppedTileDirectory(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return QString::fromStdString(SourcePathOf(urls.front().toLocalFile().toStdString()));
}

}  // namespace orolith
