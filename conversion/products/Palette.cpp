/*
 * Turns palette text into a Palette and colours heights with it. ParsePalette returns the built-in
 * terrain stops, or splits the text at commas and has StopOf parse each piece into a height and a
 * 24-bit colour. The constructor then refuses heights that do not strictly rise, which lets At
 * binary-search the stops. At holds the end colours beyond the stops and blends the two stops
 * around a height channel by channel.
 */
#include "conversion/products/Palette.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

// Hypsometric tints from the sea floor to high summits, at fixed heights so
// that overlays of neighbouring windows match.
const std::vector<ColourStop>& TerrainStops() {
  // The heights rise strictly, as the constructor demands; a height between -0.5 and 0 blends from
  // the shallow blue to the lowland green.
  static const std::vector<ColourStop> stops{
      {-4000, 36, 72, 140},  {-0.5, 120, 164, 210}, {0, 112, 160, 96},    {300, 160, 184, 112},
      {800, 208, 200, 136},  {1500, 196, 156, 104}, {2500, 164, 128, 100}, {4000, 240, 234, 222},
  };
  return stops;
}

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

ColourStop StopOf(const std::string& word) {
  const std::string stop = Trimmed(word);
  const std::size_t colon = stop.find(':');
  auto refuse = [&](const std::string& why) {
    return Error("Palette stop \"" + stop + "\": " + why + " (stops are HEIGHT:RRGGBB)");
  };
  if (colon == std::string::npos) throw refuse("no colon between the height and the colour");
  const std::string height = Trimmed(stop.substr(0, colon));
  std::string colour = Trimmed(stop.substr(colon + 1));
  if (!colour.empty() && colour.front() == '#') colour.erase(0, 1);
  ColourStop s;
  // std::from_chars takes no leading plus sign or spaces, and the end check refuses trailing text
  // such as "12m"; isfinite refuses "inf" and "nan", which it does parse.
  const auto [end, error] = std::from_chars(height.data(), height.data() + height.size(), s.Height);
  if (height.empty() || error != std::errc() || end != height.data() + height.size() || !std::isfinite(s.Height))
    throw refuse("\"" + height + "\" is not a height");
  unsigned value = 0;
  const auto [colourEnd, colourError] = std::from_chars(colour.data(), colour.data() + colour.size(), value, 16);
  // Exactly six digits keep value within 24 bits, so the shifts split it into red, green and blue:
  // "2b83ba" gives 0x2b, 0x83, 0xba.
  if (colour.size() != 6 || colourError != std::errc() || colourEnd != colour.data() + colour.size())
    throw refuse("\"" + colour + "\" is not six hexadecimal digits");
  s.R = static_cast<std::uint8_t>(value >> 16);
  s.G = static_cast<std::uint8_t>(value >> 8);
  s.B = static_cast<std::uint8_t>(value);
  return s;
}

std::uint8_t Blend(std::uint8_t a, std::uint8_t b, double t) {
  // b - a is worked in int, so a falling channel gives a negative difference rather than wrapping:
  // a 200, b 100, t 0.25 gives 175.
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

Palette::Palette(std::vector<ColourStop> stops) : stops_(std::move(stops)) {
  if (stops_.empty()) throw Error("A palette needs at least one colour stop");
  // The negated comparison also refuses equal heights and NaN, either of which would break At's
  // search.
  for (std::size_t i = 1; i < stops_.size(); ++i)
    if (!(stops_[i].Height > stops_[i - 1].Height))
      throw Error("Palette heights must rise from stop to stop: " + FormatGeneral(stops_[i].Height) +
                  " follows " + FormatGeneral(stops_[i - 1].Height));
}

Rgba Palette::At(double height) const {
  if (std::isnan(height)) return {};
  // above is the first stop higher than height, so a height equal to a stop takes that stop's
  // colour with t 0; stops at 0 and 500 give t 0.5 at 250.
  const auto above = std::upper_bound(stops_.begin(), stops_.end(), height,
                                      [](double h, const ColourStop& s) { return h < s.Height; });
  if (above == stops_.begin()) return {stops_.front().R, stops_.front().G, stops_.front().B, 255};
  if (above == stops_.end()) return {stops_.back().R, stops_.back().G, stops_.back().B, 255};
  const ColourStop& a = *std::prev(above);
  const ColourStop& b = *above;
  const double t = (height - a.Height) / (b.Height - a.Height);
  return {Blend(a.R, b.R, t), Blend(a.G, b.G, t), Blend(a.B, b.B, t), 255};
}

const std::vector<NamedPalette>& NamedPalettes() {
  static const std::vector<NamedPalette> palettes{
      {"terrain", "Hypsometric tints: sea blues below 0 m, greens, ochres and browns to white above 4000 m"},
  };
  return palettes;
}

Palette ParsePalette(const std::string& text) {
  const std::string name = Trimmed(text);
  if (name == "terrain") return Palette(TerrainStops());
  if (name.find(':') == std::string::npos)
    throw Error("There is no palette \"" + name + "\": give terrain or stops HEIGHT:RRGGBB,...");
  std::vector<ColourStop> stops;
  std::size_t start = 0;
  // An empty piece, as from a trailing comma, reaches StopOf and is refused for lacking a colon.
  while (true) {
    const std::size_t comma = name.find(',', start);
    stops.push_back(StopOf(name.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return Palette(std::move(stops));
}

}  // namespace orolith
