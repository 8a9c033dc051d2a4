/*
 * Keeps one outline read through the injected reader, with the file and layer it came from, so
 * that Reread can repeat Open over a newly loaded source and Stages can mask conversions to
 * whatever is held.
 */
#include "app/WindowOutline.h"

#include <utility>

namespace orolith {

Edges<float> WindowOutline::Open(const std::string& file, const std::string& layer, const TileSet& source,
                                 std::vector<std::string>& notes) {
  // The read and the window's edges both come before any member is assigned, so a throw from
  // either leaves the held outline, file and layer untouched.
  std::shared_ptr<const Outline> read = read_(file, layer, source, notes);
  const Edges<float> window = WindowOfOutline(*read, source).Degrees;
  file_ = file;
  layer_ = layer;
  outline_ = std::move(read);
  return window;
}

std::optional<Edges<float>> WindowOutline::Reread(const TileSet& source, std::vector<std::string>& notes) {
  if (!outline_) return std::nullopt;
  try {
    return Open(file_, layer_, source, notes);
  } catch (...) {
    // Placed over the source gone, it would cut the new one's conversions
    // on the old one's lattice.
    Clear();
    throw;
  }
}

void WindowOutline::Clear() {
  outline_.reset();
  file_.clear();
  layer_.clear();
}

std::vector<StageMaker> WindowOutline::Stages() const {
  if (!outline_) return {};
  return {MaskToOutline(outline_, OutlineRule::CentreInside)};
}

}  // namespace orolith
