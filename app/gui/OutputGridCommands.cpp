/*
 * Keeps the choice made in OutputGridDialog and derives from it the conversion stages, a check
 * before a conversion, the menu text and the preview footprint. Open gives the dialog a Check that
 * builds the typed system and the height stages, so any refusal raises while the dialog is open.
 * Only an accepted dialog replaces choice_ and reports it through changed_.
 */
#include "app/gui/OutputGridCommands.h"

#include <exception>

#include "app/gui/OutputGridDialog.h"
#include "conversion/gdal/HeightReference.h"
#include "conversion/gdal/OutputStages.h"
#include "conversion/gdal/TargetGridStage.h"
#include "platform/gui/QtDialogs.h"

namespace orolith {

namespace {

// With withTarget false the target grid is left out, so the dialog's check builds only the height
// stages. Stages passes true.
OutputChange ChangeOf(const OutputChoice& c, bool withTarget) {
  return {c.HeightsFrom, c.HeightsTo, withTarget ? c.Target() : std::nullopt};
}

}  // namespace

bool OutputGridCommands::Open(const TileSet& source, const std::optional<GridGeometry>& window, QWidget* parent) {
  OutputGridDialog::Context context;
  context.Window = window;
  context.OwnHeights = HeightReferenceOf(source).Name();
  // Taking source and window by reference is sound because the modal dialog runs and ends inside
  // Open.
  context.Check = [&source, &window](const OutputChoice& c) {
    // The system is built whatever the window; the heights' geoids are
    // looked for; what depends on the window is told at the conversion.
    if (c.Crs == CrsChoice::Typed) TargetCrsName(window.value_or(GridGeometry{}), *c.Target());
    OutputStages(ChangeOf(c, false), source);
  };
  OutputGridDialog dialog(choice_, std::move(context), parent);
  // A rejected dialog keeps choice_ and calls no handler.
  if (ExecModal(dialog) != QDialog::Accepted) return false;
  choice_ = dialog.CurrentChoice();
  changed_(choice_);
  return true;
}

std::vector<StageMaker> OutputGridCommands::Stages(const TileSet& source) const {
  return OutputStages(ChangeOf(choice_, true), source);
}

void OutputGridCommands::Check(const ConversionRequest& request) const {
  const std::optional<TargetGrid> target = choice_.Target();
  if (!target) return;
  GridGeometry window;
  try {
    // Only the source and degrees are planned, with no outline or stages, to get the window's
    // grid.
    window = PlanConversion({request.Source, request.Degrees, std::nullopt, {}}).Grid;
  } catch (const std::exception&) {
    return;
  }
  // Called for the Error it may raise; its plan is discarded.
  PlanTargetGrid(window, *target);
}

std::string OutputGridCommands::CommandText(const std::optional<GridGeometry>& window) const {
  // The zone passed is the one for the window's grid; with no window, no zone is passed.
  return OutputGridCommandText(choice_, window ? std::optional<UtmZone>(UtmZoneOf(*window)) : std::nullopt);
}

OutlineRing OutputGridCommands::Footprint(const std::optional<GridGeometry>& window) const {
  const std::optional<TargetGrid> target = choice_.Target();
  if (!target || !window) return {};
  std::vector<GeoPoint> points;
  try {
    points = TargetGridOutline(*window, *target);
  } catch (const std::exception&) {
    // A target that would be refused gives an empty ring, as no target does.
    return {};
  }
  OutlineRing ring;
  ring.reserve(points.size());
  // Each point is stored longitude first, then latitude.
  for (const GeoPoint& p : points) ring.push_back({p.Longitude, p.Latitude});
  return ring;
}

}  // namespace orolith
