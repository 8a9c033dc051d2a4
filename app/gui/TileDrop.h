// What a drop on either window hands over: one tile directory, a tile set's
// directory, or one of a tile's files.
#pragma once

#include <QString>

class QMimeData;

namespace orolith {

// The directory to load for data (TileDirectoryOf its one local file);
// empty when data holds anything else or more than one file.
QString DroppedTileDirectory(const QMimeData* data);

}  // namespace orolith
