#include "platform/NumberFormat.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orolith {

namespace {
std::atomic<char> g_separator{'.'};
}

char DecimalSeparator() { return g_separator.load(std::memory_order_relaxed); }
void SetDecimalSeparator(char separator) { g_separator.store(separator, std::memory_order_relaxed); }

std::size_t FormatGeneral(double v, char separator, char* out) {
  char* p = out;
  if (std::isnan(v)) {
    std::memcpy(out, "NAN", 3);
    return 3;
  }
  if (std::isinf(v)) {
    if (v < 0) *p++ = '-';
    std::memcpy(p, "INF", 3);
    return static_cast<std::size_t>(p - out) + 3;
  }
  if (v == 0) {
    *out = '0';
    return 1;
  }
  if (v < 0) {
    *p++ = '-';
    v = -v;
  }
  // d.dddddddddddddde±x: the exact binary value correctly rounded to 15 digits.
  char sci[40];
  auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
  char digits[15];
  int count = 0;
  const char* s = sci;
  for (; s < res.ptr && *s != 'e'; ++s)
    if (*s >= '0' && *s <= '9') digits[count++] = *s;
  int exp10 = 0;
  std::from_chars(s + 1 + (s[1] == '+'), res.ptr, exp10);
  while (count > 1 && digits[count - 1] == '0') --count;
  const int e = exp10 + 1;  // v = 0.d1d2... x 10^e
  if (e >= -3 && e <= 15) {
    if (e <= 0) {
      *p++ = '0';
      *p++ = separator;
      for (int i = 0; i < -e; ++i) *p++ = '0';
      std::memcpy(p, digits, count);
      p += count;
    } else if (count <= e) {
      std::memcpy(p, digits, count);
      p += count;
      for (int i = count; i < e; ++i) *p++ = '0';
    } else {
      std::memcpy(p, digits, e);
      p += e;
      *p++ = separator;
      std::memcpy(p, digits + e, count - e);
      p += count - e;
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = separator;
      std::memcpy(p, digits + 1, count - 1);
      p += count - 1;
    }
    *p++ = 'E';
    if (exp10 < 0) *p++ = '-';
    p = std::to_chars(p, p + 5, exp10 < 0 ? -exp10 : exp10).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

std::string FormatGeneral(double v, char separator) {
  char buf[kMaxGeneralLength];
  return std::string(buf, FormatGeneral(v, separator, buf));
}

std::string FormatGeneral(double v) { return FormatGeneral(v, DecimalSeparator()); }

std::size_t FormatInteger(std::int64_t v, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + 21, v).ptr - out);
}

std::string FormatInteger(std::int64_t v) {
  char buf[21];
  return std::string(buf, FormatInteger(v, buf));
}

}  // namespace orolith
