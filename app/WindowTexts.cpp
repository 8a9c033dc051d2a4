/*
 * Builds the window's texts from a tile header or a set: the set's summary reuses the header's
 * lines and swaps its third, and heights print as integers or as the shortest float text.
 */
#include "app/WindowTexts.h"

#include <charconv>
#include <cmath>

#include "platform/NumberFormat.h"

namespace orolith {

namespace {

void AddLine(std::string& text, const char* name, const std::string& value) {
  std::string line = name;
  // Names longer than 22 characters are cut and shorter ones padded with spaces, so every value
  // starts in the same column.
  line.resize(22, ' ');
  text += line + value + "\r";
}

}  // namespace

std::string TileSummaryText(const DemTileHeader& h) {
  std::string text;
  AddLine(text, "Num row", FormatInteger(h.NumRow));
  AddLine(text, "Num col", FormatInteger(h.NumCol));
  AddLine(text, "Brackcode", FormatInteger(h.BrackCode));
  AddLine(text, "Upper left latitude", FormatGeneral(h.UpperLeftLat) + " deg");
  AddLine(text, "Upper left longitude", FormatGeneral(h.UpperLeftLon) + " deg");
  AddLine(text, "Step latitude", FormatGeneral(h.StepLat) + " deg");
  AddLine(text, "Step longitude", FormatGeneral(h.StepLon) + " deg");
  return text;
}

std::string TileSummaryText(const TileSet& set) {
  std::string text = TileSummaryText(set.Box());
  if (set.Heights() == HeightType::Float32) {
    // from is the start of the third line, just past the second carriage return, and to is the
    // third carriage return itself; the replacement is given no carriage return because the old
    // one stays.
    const std::size_t from = text.find('\r', text.find('\r') + 1) + 1, to = text.find('\r', from);
    std::string line = "Brackcode";
    line.resize(22, ' ');
    text.replace(from, to - from, line + HeightText(set.NoDataValue()));
  }
  for (const std::string& note : set.Notes()) text += note + "\r";
  return text;
}

std::string HeightText(double z, char separator) {
  // Whole numbers under 1e15 in magnitude fit an int64 exactly and print with no point: 312.0
  // gives 312, while 312.47 falls through to the float text.
  if (z == std::trunc(z) && std::fabs(z) < 1e15) return FormatInteger(static_cast<std::int64_t>(z));
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, static_cast<float>(z));
  std::string s(text, r.ptr);
  if (separator != '.')
    if (const std::size_t point = s.find('.'); point != std::string::npos) s[point] = separator;
  return s;
}

std::string HeightText(double z) { return HeightText(z, DecimalSeparator()); }

std::string SelectionText(std::int32_t rows, std::int32_t cols) {
  return "Selected: Rows " + FormatInteger(rows) + " and Cols " + FormatInteger(cols);
}

std::string PointCountText(std::int64_t points) { return FormatInteger(points) + " pt"; }

}  // namespace orolith
