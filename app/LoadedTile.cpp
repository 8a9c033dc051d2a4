/*
 * Holds the loaded tile set, or a single tile's directory and header, and hands out the TileSet
 * that outlines and conversions read. A set is kept in set_. A plain tile keeps only directory_
 * and Header, and a one-tile set is built from them on each call.
 */
#include "app/LoadedTile.h"

#include "sources/Sources.h"

#include <exception>
#include <utility>

namespace orolith {

std::optional<std::string> LoadedTile::Load(const std::string& directory) {
  std::shared_ptr<const TileSet> set;
  try {
    // A null result means the directory holds no set, so the tile's header is read instead. A
    // throw here leaves set_, directory_ and Header as they were.
    set = DiscoverSource(directory);
  } catch (const std::exception& e) {
    // Which of a set's many files is wrong is not for the user to guess.
    return e.what();
  }
  if (set)
    Header = set->Box();
  else
    ReadTileHeader(TileHeaderToRead(directory), Header);
  // Stored only after the header has been read, so a throwing ReadTileHeader keeps the previous
  // set_ and directory_.
  set_ = std::move(set);
  directory_ = directory;
  return std::nullopt;
}

void LoadedTile::Forget() {
  set_.reset();
  directory_.clear();
}

std::shared_ptr<const TileSet> LoadedTile::Source() const {
  if (set_ || !Loaded()) return set_;
  return TileSet::SingleTile(Header, TileSamplePath(directory_));
}

std::shared_ptr<const TileSet> LoadedTile::ConversionSource(const std::string& treeDirectory) {
  if (set_ && treeDirectory == set_->Directory()) return set_->WithReading(Reading);
  SampleFile = TileSamplePath(treeDirectory);
  return TileSet::SingleTile(Header, SampleFile);
}

}  // namespace orolith
