/*
 * Parsing, bounding, snapping and formatting are independent free functions; parsing skips only
 * leading spaces and rejects any input the decimal scanner does not consume completely.
 */
#include "controls/SpinValue.h"

#include <cmath>
#include <cstdint>

#include "platform/Checked.h"
#include "platform/DecimalScanner.h"
#include "platform/NumberFormat.h"

namespace orolith::spin {

std::optional<float> ParseValue(std::string_view text, char separator) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  const std::optional<ScannedDecimal> n =
      ScanDecimal(text, {.Separator = separator, .Sign = true, .Exponent = true, .BareMantissa = true});
  // A scan that stops short of the end, as with trailing text after the number, rejects the whole
  // input.
  if (!n || n->Length() != text.size()) return std::nullopt;
  // Formed in extended precision, then rounded to the float.
  const float f = static_cast<float>(n->ToExtended());
  if (std::isinf(f) || std::isnan(f)) return std::nullopt;
  return f;
}

float BoundValue(float v, float minValue, float maxValue) {
  if (minValue == maxValue) return v;
  // Negated so that a NaN also falls back to min.
  if (!(v >= minValue)) return minValue;
  if (v > maxValue) return maxValue;
  return v;
}

float SnapValue(float v, float minValue, float increment) {
  const Extended steps = checked::FDiv(checked::FSub(v, minValue), increment);
  // For example, v 7.3, min 1 and increment 2 give 3.15 steps, truncated to 3, so the result is 1
  // + 3 * 2 = 7.
  const auto n = checked::Range<std::uint16_t>(checked::Trunc(steps));
  return checked::ToSingle(checked::FAdd(checked::FMul(n, increment), minValue));
}

std::string FormatValue(float v, char separator) {
  return FormatGeneral(static_cast<double>(v), separator);
}

}  // namespace orolith::spin
