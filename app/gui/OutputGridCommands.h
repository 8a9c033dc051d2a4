// "Output grid...": the grid and heights every conversion of the window is
// written with (OutputChoice), chosen in its dialog; the stages they add
// after the outline's, the refusals of a target grid over the window told
// before anything is chosen or written, the Convert menu's command named
// for the window and the target grid's footprint for the preview.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/OutputChoice.h"
#include "conversion/Conversion.h"
#include "conversion/Grid.h"
#include "conversion/Outline.h"
#include "sources/TileSet.h"

class QWidget;

namespace orolith {

class OutputGridCommands {
 public:
  // changed: a choice made in the dialog, to be remembered.
  explicit OutputGridCommands(std::function<void(const OutputChoice&)> changed) : changed_(std::move(changed)) {}

  // The dialog over parent for source, window the grid the conversions
  // take from it now (unset: none); true when a new choice was made.
  bool Open(const TileSet& source, const std::optional<GridGeometry>& window, QWidget* parent);
  // A choice remembered from an earlier run.
  void Restore(const OutputChoice& choice) { choice_ = choice; }
  const OutputChoice& Choice() const { return choice_; }

  // The stages of the choice for source, in the order they run after the
  // outline's mask. Raises an Error when a geoid cannot be had.
  std::vector<StageMaker> Stages(const TileSet& source) const;
  // Raises the Error a target grid over request's window gets (a spacing
  // too fine, a window too far from the zone's meridian): the conversion
  // would be refused. A window that cannot be planned is left to the
  // conversion to refuse.
  void Check(const ConversionRequest& request) const;

  // The command for the window whose grid is window.
  std::string CommandText(const std::optional<GridGeometry>& window) const;
  // Where the target grid lies over window, in latitude and longitude;
  // empty without a target grid, or for one that would be refused.
  OutlineRing Footprint(const std::optional<GridGeometry>& window) const;

 private:
  std::function<void(const OutputChoice&)> changed_;
  OutputChoice choice_;
};

}  // namespace orolith
