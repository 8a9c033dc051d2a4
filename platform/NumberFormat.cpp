/*
 * Formats doubles as the program shows them, with up to 15 significant digits and no trailing
 * zeros. Moderate magnitudes are written plain and others as d.dddE±x, with the caller's separator
 * or the process-wide one. std::to_chars in scientific form does the rounding; DigitsOf reduces
 * its text to digits and an exponent, and WritePlain or WriteScientific lay them out. The
 * separator is a relaxed atomic char, so every thread reads a stored value, with no ordering
 * against other data.
 */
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

namespace {

// v (> 0) as 0.d1d2... x 10^Exponent: the exact binary value correctly
// rounded to 15 significant digits, trailing zeros dropped.
struct SignificantDigits {
  char Digit[15];
  int Count = 0;
  int Exponent = 0;
};

SignificantDigits DigitsOf(double v) {
  char sci[40];  // d.dddddddddddddde±x
  // Precision 14 puts one digit before the point and 14 after, 15 significant in all: 0.1 gives
  // "1.00000000000000e-01".
  const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
  SignificantDigits d;
  const char* s = sci;
  for (; s < res.ptr && *s != 'e'; ++s)
    if (*s >= '0' && *s <= '9') d.Digit[d.Count++] = *s;
  int exp10 = 0;
  // Skips the "e" and any "+", which from_chars refuses, and leaves a "-" for it to read.
  std::from_chars(s + 1 + (s[1] == '+'), res.ptr, exp10);
  while (d.Count > 1 && d.Digit[d.Count - 1] == '0') --d.Count;
  // Moves from d.ddd form to 0.ddd form: for 0.1, exp10 -1 becomes Exponent 0, with the single
  // digit 1.
  d.Exponent = exp10 + 1;
  return d;
}

// Without an exponent: 0.000ddd, ddd000 or ddd.ddd.
char* WritePlain(const SignificantDigits& d, char separator, char* p) {
  const int e = d.Exponent;
  if (e <= 0) {
    *p++ = '0';
    *p++ = separator;
    for (int i = 0; i < -e; ++i) *p++ = '0';
    std::memcpy(p, d.Digit, d.Count);
    return p + d.Count;
  }
  // Fewer digits than integer places are padded with zeros: digits 15 with Exponent 3 write 150.
  if (d.Count <= e) {
    std::memcpy(p, d.Digit, d.Count);
    p += d.Count;
    for (int i = d.Count; i < e; ++i) *p++ = '0';
    return p;
  }
  std::memcpy(p, d.Digit, e);
  p += e;
  *p++ = separator;
  std::memcpy(p, d.Digit + e, d.Count - e);
  return p + (d.Count - e);
}

// d.dddE-x
char* WriteScientific(const SignificantDigits& d, char separator, char* p) {
  *p++ = d.Digit[0];
  if (d.Count > 1) {
    *p++ = separator;
    std::memcpy(p, d.Digit + 1, d.Count - 1);
    p += d.Count - 1;
  }
  *p++ = 'E';
  const int exp10 = d.Exponent - 1;
  if (exp10 < 0) *p++ = '-';
  // A positive exponent gets no sign: 1.5e20 writes 1.5E20.
  return std::to_chars(p, p + 5, exp10 < 0 ? -exp10 : exp10).ptr;
}

}  // namespace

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
  const SignificantDigits digits = DigitsOf(v);
  // Exponents from -3 to 15 are written plain: 0.0001 (Exponent -3) writes 0.0001, while 0.00001
  // writes 1E-5 and 1e15 (Exponent 16) writes 1E15.
  p = digits.Exponent >= -3 && digits.Exponent <= 15 ? WritePlain(digits, separator, p)
                                                      : WriteScientific(digits, separator, p);
  return static_cast<std::size_t>(p - out);
}

std::string FormatGeneral(double v, char separator) {
  char buf[kMaxGeneralLength];
  return std::string(buf, FormatGeneral(v, separator, buf));
}

std::string FormatGeneral(double v) { return FormatGeneral(v, DecimalSeparator()); }

std::size_t FormatInteger(std::int64_t v, char* out) {
  // 21 bytes hold the longest int64, "-9223372036854775808", which is 20 characters.
  return static_cast<std::size_t>(std::to_chars(out, out + 21, v).ptr - out);
}

std::string FormatInteger(std::int64_t v) {
  char buf[21];
  return std::string(buf, FormatInteger(v, buf));
}

}  // namespace orolith
