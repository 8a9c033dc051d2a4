// What a drop on either window hands over: one tile directory, a tile set's
// directory, one of a tile's files, or a file that is a tile on its own (a
// raster, an SRTM file).
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace orolith {

// The directory or file to load for data (SourcePathOf its one local
// file); empty when data holds anything else or more than one file.
QString DroppedTileDirectory(const QMimeData* data);

// Drops on a window: the tile or set dropped is handed to open, as a
// double-click on its directory loads it. A drag is taken only while
// tileChoice is enabled: a conversion holds the tree, and with it the tile,
// until it ends.
class TileDropTarget : public QObject {
 public:
  // Watches window (and is owned by it).
  TileDropTarget(QWidget* window, const QWidget* tileChoice, std::function<void(const QString& dir)> open);

  // data dropped: opened; false when it holds no tile or the tile is held.
  bool Drop(const QMimeData* data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const QWidget* const tileChoice_;
  const std::function<void(const QString&)> open_;
};

}  // namespace orolith
