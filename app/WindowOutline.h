// The study area's outline the window holds: the file and layer the user
// chose, read over the tile or set loaded, and the mask every conversion of
// the window goes through while it is held.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Outline.h"
#include "sources/TileSet.h"

namespace orolith {

class WindowOutline {
 public:
  // Reads layer (the first when empty) of file over source, adding what
  // the user should be told to notes; raises an Error naming the file when
  // it cannot. GDAL's reader in the window: the tools, which share this
  // logic's library, do without GDAL.
  using Reader = std::function<std::shared_ptr<const Outline>(
      const std::string& file, const std::string& layer, const TileSet& source, std::vector<std::string>& notes)>;

  explicit WindowOutline(Reader read) : read_(std::move(read)) {}

  // Reads layer of file over source and holds it; the edges of its window.
  // A file that cannot be read, or does not meet source, raises its Error
  // and leaves what was held as it was.
  Edges<float> Open(const std::string& file, const std::string& layer, const TileSet& source,
                    std::vector<std::string>& notes);
  // The file held read again over source, just loaded in place of the one
  // it was read over: the edges of its window there; nothing when none is
  // held. When it cannot be read over source the Error is raised and none
  // is held any more.
  std::optional<Edges<float>> Reread(const TileSet& source, std::vector<std::string>& notes);
  void Clear();

  // Null while none is held.
  const std::shared_ptr<const Outline>& Current() const { return outline_; }
  // What a conversion of the window goes through: the mask of the samples
  // whose centres lie outside the outline, or nothing.
  std::vector<StageMaker> Stages() const;

 private:
  Reader read_;
  std::string file_, layer_;
  std::shared_ptr<const Outline> outline_;
};

}  // namespace orolith
