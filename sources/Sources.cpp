/*
 * Turns a path a user gives into a tile set. A regular file, or a directory the set discovery
 * accepts, becomes that set; anything else is read as a single tile from its header and sample
 * file. SourcePathOf judges paths by their names alone.
 */
#include "sources/Sources.h"

#include <filesystem>

#include "platform/Errors.h"
#include "sources/RasterTiles.h"
#include "sources/SrtmTile.h"

namespace orolith {

namespace {

bool IsRegularFile(const std::string& path) {
  // The error_code form makes a missing or unreadable path give false rather than throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::shared_ptr<const TileSet> DiscoverSource(const std::string& path) {
  if (IsRegularFile(path)) return FileTileSet(path);
  return DiscoverTileSet(path);
}

std::string TileHeaderToRead(const std::string& dir) {
  const std::string header = TileHeaderPath(dir);
  std::error_code ec;
  // A path that is not a directory passes through here, so ReadTileHeader then raises its own file
  // error for it.
  if (std::filesystem::is_directory(dir, ec) && !std::filesystem::exists(header, ec))
    throw Error(dir + ": holds no tile (looked for " + TileKindsText() + ")");
  return header;
}

std::shared_ptr<const TileSet> LoadSource(const std::string& path) {
  if (std::shared_ptr<const TileSet> set = DiscoverSource(path)) return set;
  DemTileHeader h;
  ReadTileHeader(TileHeaderToRead(path), h);
  return TileSet::SingleTile(h, TileSamplePath(path));
}

std::string SourcePathOf(const std::string& path) {
  if (const std::string dir = TileDirectoryOf(path); !dir.empty()) return dir;
  const std::string name = std::filesystem::path(path).filename().string();
  if (IsRegularFile(path) && (IsSrtmFileName(name) || IsRasterTileName(name))) return path;
  return {};
}

}  // namespace orolith
