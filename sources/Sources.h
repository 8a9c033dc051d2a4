// What a path a user gives stands for: a tile's directory, a tile set's
// directory, or one file (a raster, an SRTM .hgt), each loaded as the set
// that every conversion and the preview read.
#pragma once

#include <memory>
#include <string>

#include "sources/TileSet.h"

namespace orolith {

// The set at path: a file as a set of one (FileTileSet), a directory's set
// (DiscoverTileSet). Null for a tile's directory, and for a directory that
// holds nothing a set takes: both are then read as a tile. Raises what they
// raise.
std::shared_ptr<const TileSet> DiscoverSource(const std::string& path);

// The source at path, a tile's directory read as a tile. Raises an Error
// that names the path and the kinds of files looked for when a directory
// holds nothing readable, and what reading the tile or set raises.
std::shared_ptr<const TileSet> LoadSource(const std::string& path);

// The header of the tile in dir, where DiscoverSource found no set: raises
// the Error that names dir and the kinds of files looked for when dir is a
// directory without one.
std::string TileHeaderToRead(const std::string& dir);

// The path to load for a path a user hands over (a drop, a command line):
// a directory is itself; NAME.hdr or NAME.dem (either case) in a directory
// NAME is its directory; a file a set takes (a raster, an SRTM .hgt) is
// itself. Empty for anything else.
std::string SourcePathOf(const std::string& path);

}  // namespace orolith
