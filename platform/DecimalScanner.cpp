/*
 * Copies the characters a form accepts into one spelling, with "-" only when negative, "." as
 * separator and "e" for the exponent, and counts how far the scan went. The number is then
 * converted from that spelling with the C locale.
 */
#include "platform/DecimalScanner.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>

namespace orolith {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale's conversions read "." whatever the process has set.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

std::optional<ScannedDecimal> ScanDecimal(std::string_view s, const DecimalForm& form) {
  ScannedDecimal n;
  std::string& plain = n.plain_;
  std::size_t i = 0;
  if (form.Sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') plain += '-';
    ++i;
  }
  // An empty text, or one holding only a sign, holds no number, even with BareMantissa.
  if (i == s.size()) return std::nullopt;

  bool digits = false;
  const std::size_t mantissa = plain.size();
  while (i < s.size() && IsDigit(s[i])) {
    plain += s[i++];
    digits = true;
  }
  // The separator is taken even with no digits behind it, so "5." has length 2 and no fraction.
  if (i < s.size() && (s[i] == form.Separator || (form.DotToo && s[i] == '.'))) {
    ++i;
    plain += '.';
    while (i < s.size() && IsDigit(s[i])) {
      plain += s[i++];
      digits = n.fraction_ = true;
    }
  }
  if (!digits) {
    if (!form.BareMantissa) return std::nullopt;
    // With Exponent too, "-.e3" becomes "-0e3".
    plain.resize(mantissa);
    plain += '0';
  }

  if (form.Exponent && i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    // Without a digit the exponent is left out: "2e+" scans as "2", length 1.
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) exponent += s[j++];
      plain += exponent;
      i = j;
    }
  }
  n.length_ = i;
  return n;
}

Extended ScannedDecimal::ToExtended() const { return strtold_l(plain_.c_str(), nullptr, CLocale()); }

std::optional<double> ScannedDecimal::ToDouble() const {
  // Rounded from the digits themselves, not through extended precision,
  // which could round twice.
  errno = 0;
  const double v = strtod_l(plain_.c_str(), nullptr, CLocale());
  // strtod_l also sets ERANGE on underflow, which gives a finite 0 or subnormal, so only an
  // infinite result counts.
  if (errno == ERANGE && std::isinf(v)) return std::nullopt;
  return v;
}

}  // namespace orolith
