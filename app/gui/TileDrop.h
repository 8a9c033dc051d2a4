// What a drop on either window hands over: one tile directory, a tile set's
// directory, one of a tile's files, or a file that is a tile on its own (a
// raster, an SRTM file).
#pragma once

#include <QString>

class QMimeData;

namespace orolith {

// The directory or file to load for data (SourcePathOf its one local
// file); empty when data holds anything else or more than one file.
QString DroppedTileDirectory(const QMimeData* data);

}  // namespace orolith
