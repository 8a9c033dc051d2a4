// The grid and heights the window's conversions write, as the user chose
// them in "Output grid...": the coordinate system (the source's own
// latitude and longitude, the UTM zone of the window's centre, or one the
// user typed), the spacing and the resampling, and the heights' reference
// before and after. Kept in the settings as plain entries.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/TargetGrid.h"

namespace orolith {

enum class CrsChoice { Own, Utm, Typed };

struct OutputChoice {
  CrsChoice Crs = CrsChoice::Own;
  // For Typed: an EPSG code, a PROJ string or WKT, as typed.
  std::string TypedCrs;
  // Unset: the default of the coordinate system chosen (for the source's
  // own, its own lattice).
  std::optional<double> Spacing;
  // Unset: bilinear for a projected grid, the average for latitude and
  // longitude.
  std::optional<Resampling> Method;
  // Words as the tool's --heights-from and --heights-to take them
  // ("egm96", "egm2008", "ellipsoid" or a geoid grid's path). From unset:
  // the source's own; to unset: the same as from.
  std::optional<std::string> HeightsFrom, HeightsTo;

  // The target grid asked for; none for the source's own lattice, whose
  // outputs stay what they were without a choice.
  std::optional<TargetGrid> Target() const;
  friend bool operator==(const OutputChoice&, const OutputChoice&) = default;
};

// The choice as the settings keep it, and back. An entry that cannot be
// read (a settings file edited by hand) is taken as its default.
std::map<std::string, std::string> EntriesOf(const OutputChoice& choice);
OutputChoice OutputChoiceFrom(const std::map<std::string, std::string>& entries);

// A spacing as typed, with separator or "." as the decimal separator and
// blanks around it; nothing when the text is no number.
std::optional<double> SpacingFromText(std::string_view text, char separator);

// The Convert menu's command that opens the choice, naming what is chosen
// for the window now: "&Output grid: UTM zone 32N (EPSG:32632)...". zone:
// the zone of the window's centre, unknown while no window is planned.
std::string OutputGridCommandText(const OutputChoice& choice, const std::optional<UtmZone>& zone);

}  // namespace orolith
