// The colours of a colour relief: heights coloured from stops, each a height
// and a colour, blended in a straight line between neighbouring stops and
// held at the first and last stop beyond them. No data is transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orolith {

struct Rgba {
  std::uint8_t R = 0, G = 0, B = 0, A = 0;
  bool operator==(const Rgba&) const = default;
};

struct ColourStop {
  double Height = 0;
  std::uint8_t R = 0, G = 0, B = 0;
};

class Palette {
 public:
  // stops with heights rising (Error otherwise, or when there is none).
  explicit Palette(std::vector<ColourStop> stops);
  // The colour of height, opaque; transparent for NaN (no data).
  Rgba At(double height) const;
  const std::vector<ColourStop>& Stops() const { return stops_; }

 private:
  std::vector<ColourStop> stops_;
};

// The palettes a user picks by name, with a line that says what they show.
struct NamedPalette {
  const char* Name;
  const char* Title;
};
const std::vector<NamedPalette>& NamedPalettes();

// The palette text names: one of NamedPalettes, or stops written
// HEIGHT:RRGGBB separated by commas, the heights rising
// ("0:2b83ba,500:ffffbf,1000:d7191c"). Error naming what is wrong.
Palette ParsePalette(const std::string& text);

}  // namespace orolith
