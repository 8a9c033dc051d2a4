// The tile or tile set the window has loaded, and what a conversion reads
// from it. The window shows what this holds; this holds no widget.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sources/TileHeader.h"
#include "sources/TileSet.h"

namespace orolith {

class LoadedTile {
 public:
  // The header read last (a set's box). A load that fails part-way leaves
  // the fields read before it with their new values, and the selection
  // arithmetic goes on reading them: it is never cleared.
  DemTileHeader Header{};
  // The sample file the last conversion of a single tile read.
  std::string SampleFile;
  // How a conversion reads a set: the user's choice of resampling and of
  // sea level where no tile lies.
  SetReading Reading;

  // Loads the tile set in directory (or the tile file, a raster or an SRTM
  // file, as a set of one), or else the tile there (its header read into
  // Header). A set that cannot be read is refused whole: nothing
  // changes and the text says which of its files is wrong and how. A tile
  // whose header cannot be read raises the reader's error.
  std::optional<std::string> Load(const std::string& directory);
  // Nothing loaded any more (Header stays as it is).
  void Forget();

  // Where the loaded tile or set lies; empty while none is loaded.
  const std::string& Directory() const { return directory_; }
  bool Loaded() const { return !directory_.empty(); }
  // The loaded set; null for a tile, and while none is loaded.
  const std::shared_ptr<const TileSet>& Set() const { return set_; }
  // The loaded tile (a set of one) or set, as an outline is placed over
  // it; null while none is loaded.
  std::shared_ptr<const TileSet> Source() const;
  // How far the selection arithmetic counts: a set's box is wider than a tile.
  const SelectionLimits& Limits() const { return set_ ? set_->Limits() : kTileSelectionLimits; }

  // What a conversion reads when the tree shows treeDirectory: the loaded
  // set (read as Reading says) while that is still its directory, else
  // Header with the sample file of treeDirectory, as for a tile always.
  std::shared_ptr<const TileSet> ConversionSource(const std::string& treeDirectory);

 private:
  std::shared_ptr<const TileSet> set_;
  std::string directory_;
};

}  // namespace orolith
