/*
 * Formats the numbers and the five text lines of the grid header dialog. CapeNumberText picks a
 * form by magnitude: three fixed decimals below 2^119, a general form for NaN and infinities, and
 * otherwise scientific with a capital E. Padded then right-aligns the result. GridCaptionLines
 * copies the packed header and joins its fields into labelled lines.
 */
#include "grid/GridCapeText.h"

#include <charconv>
#include <cmath>

#include "grid/GridXyz.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

std::string Padded(std::string text, int width) {
  // Only pads: "12.500" at width 9 gains three leading spaces, while text already wider is kept
  // whole.
  if (text.size() < static_cast<std::size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string CapeNumberText(double v, int width) {
  // Beyond 2^119 the fixed form would be a long run of digits nobody reads.
  if (std::isfinite(v) && std::fabs(v) < 0x1p119) return Padded(FormatFixed3(v, '.'), width);
  if (!std::isfinite(v)) return Padded(FormatGeneral(v, '.'), width);
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 3).ptr;
  std::string text(buffer, end);
  // to_chars with precision 3 gives e.g. "1.701e+38", which becomes "1.701E+38".
  text[text.find('e')] = 'E';
  return Padded(text, width);
}

std::array<std::string, 5> GridCaptionLines(const rcGridCape& GridCaption) {
  // Fields of a packed record: copied by value before use.
  const rcGridCape c = GridCaption;
  return {"Coll= " + FormatInteger(c.NumCol) + "    Row= " + FormatInteger(c.NumRow),
          "Coord X: " + CapeNumberText(c.MinX, 9) + "  " + CapeNumberText(c.MaxX, 9) + " km",
          "Coord Y: " + CapeNumberText(c.MinY, 9) + "  " + CapeNumberText(c.MaxY, 9) + " km",
          "Coord Z: " + CapeNumberText(c.MinZ, 9) + "  " + CapeNumberText(c.MaxZ, 9) + " units",
          "Step X= " + CapeNumberText(c.StepX, 5) + "   Step Y= " + CapeNumberText(c.StepY, 5) + " km"};
}

}  // namespace orolith
