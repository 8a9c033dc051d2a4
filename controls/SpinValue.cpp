#include "controls/SpinValue.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>

#include "platform/Checked.h"
#include "platform/NumberFormat.h"

namespace orolith::spin {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<float> ParseValue(std::string_view text, char separator) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Rewritten with "." for the C-locale reader, which forms the number in
  // extended precision (the application sets the user's locale, so the plain
  // reader might expect another separator).
  std::string plain;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  if (i == text.size()) return std::nullopt;
  bool anyDigit = false;
  std::string mantissa;
  while (i < text.size() && IsDigit(text[i])) {
    mantissa += text[i++];
    anyDigit = true;
  }
  if (i < text.size() && text[i] == separator) {
    ++i;
    mantissa += '.';
    while (i < text.size() && IsDigit(text[i])) {
      mantissa += text[i++];
      anyDigit = true;
    }
  }
  plain += anyDigit ? mantissa : std::string("0");
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    plain += 'e';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
    while (i < text.size() && IsDigit(text[i])) plain += text[i++];
  }
  if (i != text.size()) return std::nullopt;

  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  char* end = nullptr;
  const Extended x = strtold_l(plain.c_str(), &end, cLocale);
  if (end != plain.c_str() + plain.size()) return std::nullopt;
  const float f = static_cast<float>(x);
  if (std::isinf(f) || std::isnan(f)) return std::nullopt;
  return f;
}

float BoundValue(float v, float minValue, float maxValue) {
  if (minValue == maxValue) return v;
  if (!(v >= minValue)) return minValue;
  if (v > maxValue) return maxValue;
  return v;
}

float SnapValue(float v, float minValue, float increment) {
  const Extended steps = checked::FDiv(checked::FSub(v, minValue), increment);
  const auto n = checked::Range<std::uint16_t>(checked::Trunc(steps));
  return checked::ToSingle(checked::FAdd(checked::FMul(n, increment), minValue));
}

std::string FormatValue(float v, char separator) {
  return FormatGeneral(static_cast<double>(v), separator);
}

}  // namespace orolith::spin
