/*
 * Turns the user's output-grid choice into a target grid, into settings entries and back, and into
 * the Convert menu's label. EntriesOf and OutputChoiceFrom use the same keys and "." as the
 * decimal separator. An entry that is missing, empty or unreadable leaves OutputChoice's default.
 */
#include "app/OutputChoice.h"

#include "platform/DecimalScanner.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

constexpr char kOwn[] = "own", kUtm[] = "utm", kTyped[] = "typed";

// Only spaces and tabs are trimmed, not other whitespace.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> Word(const std::map<std::string, std::string>& entries, const std::string& key) {
  const auto found = entries.find(key);
  // An empty value counts as absent, so the empty strings EntriesOf writes for unset fields read
  // back as unset.
  if (found == entries.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

// Long WKT in a menu would run off the screen.
std::string Shortened(const std::string& text) {
  constexpr std::size_t kMost = 40;
  // Example: a 100-character WKT becomes its first 37 characters plus "...", 40 in all.
  return text.size() <= kMost ? text : text.substr(0, kMost - 3) + "...";
}

}  // namespace

std::optional<TargetGrid> OutputChoice::Target() const {
  switch (Crs) {
    case CrsChoice::Own:
      // Without a spacing the source's own lattice stays, so there is no grid. UTM and typed
      // choices always give one, with an unset spacing or method passed on as unset.
      if (!Spacing) return std::nullopt;
      return TargetGrid{"", Spacing, Method};
    case CrsChoice::Utm:
      return TargetGrid{"utm", Spacing, Method};
    case CrsChoice::Typed:
      return TargetGrid{TypedCrs, Spacing, Method};
  }
  // Reached only when Crs holds a value outside the enumeration.
  return std::nullopt;
}

std::map<std::string, std::string> EntriesOf(const OutputChoice& c) {
  return {{"Crs", c.Crs == CrsChoice::Utm ? kUtm : c.Crs == CrsChoice::Typed ? kTyped : kOwn},
          {"TypedCrs", c.TypedCrs},
          {"Spacing", c.Spacing ? FormatGeneral(*c.Spacing, '.') : ""},
          {"Resampling", c.Method ? ResamplingName(*c.Method) : ""},
          {"HeightsFrom", c.HeightsFrom.value_or("")},
          {"HeightsTo", c.HeightsTo.value_or("")}};
}

OutputChoice OutputChoiceFrom(const std::map<std::string, std::string>& entries) {
  OutputChoice c;
  c.TypedCrs = Word(entries, "TypedCrs").value_or("");
  // Any other word, a missing one included, leaves Own.
  const std::string crs = Word(entries, "Crs").value_or(kOwn);
  if (crs == kUtm) c.Crs = CrsChoice::Utm;
  // A typed choice without its text is no choice.
  if (crs == kTyped && !c.TypedCrs.empty()) c.Crs = CrsChoice::Typed;
  if (const auto spacing = Word(entries, "Spacing")) {
    const std::optional<double> value = SpacingFromText(*spacing, '.');
    // Zero or a negative spacing is dropped, leaving the spacing unset.
    if (value && *value > 0) c.Spacing = value;
  }
  if (const auto method = Word(entries, "Resampling")) c.Method = ResamplingNamed(*method);
  c.HeightsFrom = Word(entries, "HeightsFrom");
  c.HeightsTo = Word(entries, "HeightsTo");
  return c;
}

std::optional<double> SpacingFromText(std::string_view text, char separator) {
  text = Trimmed(text);
  const std::optional<ScannedDecimal> scanned =
      ScanDecimal(text, DecimalForm{separator, true, true, true, false});
  // The whole trimmed text must be the number: "1.5m" scans 3 of its 4 characters and is refused.
  if (!scanned || scanned->Length() != text.size()) return std::nullopt;
  return scanned->ToDouble();
}

std::string OutputGridCommandText(const OutputChoice& choice, const std::optional<UtmZone>& zone) {
  std::string shown;
  switch (choice.Crs) {
    case CrsChoice::Own:
      shown = choice.Spacing ? "latitude/longitude every " + FormatGeneral(*choice.Spacing) + "°"
                             : "the source's latitude/longitude";
      break;
    case CrsChoice::Utm:
      shown = zone ? UtmChoiceLabel(*zone) : "UTM zone of the window";
      break;
    case CrsChoice::Typed:
      shown = Shortened(choice.TypedCrs);
      break;
  }
  if (choice.HeightsTo) {
    // A geoid's grid by its file's name.
    const std::size_t slash = choice.HeightsTo->find_last_of('/');
    // Example: "/grids/geoid.gtx" is shown as "geoid.gtx".
    shown += ", heights to " + (slash == std::string::npos ? *choice.HeightsTo : choice.HeightsTo->substr(slash + 1));
  }
  // A menu takes a lone "&" for a mnemonic.
  std::string escaped;
  // Example: "A&B" becomes "A&&B", which the menu shows as a literal ampersand.
  for (const char c : shown) escaped += c == '&' ? std::string("&&") : std::string(1, c);
  return "&Output grid: " + escaped + "...";
}

}  // namespace orolith
