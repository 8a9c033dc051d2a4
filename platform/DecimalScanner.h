// Decimal numbers as people type them and files hold them, read in one
// place: a spin edit's text, a latitude or longitude, a tile header's real.
// Each reader says which form it takes (which separator, whether a sign, an
// exponent or a mantissa without digits is allowed); the scan takes the
// longest number of that form at the start of a text and tells how far it
// went, so a reader of a whole text checks that nothing follows, and a
// reader of a longer text carries on behind it.
//
// The value is formed from the digits alone, whatever locale the process has
// set: the window runs with the user's, whose separator may not be the one
// the text holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Checked.h"

namespace orolith {

struct DecimalForm {
  // The decimal separator; with DotToo a "." is taken as well.
  char Separator = '.';
  bool DotToo = false;
  // An optional "+" or "-" in front.
  bool Sign = false;
  // An optional exponent: "E" or "e", an optional sign, at least one digit.
  // An "e" without digits behind it is not part of the number.
  bool Exponent = false;
  // A mantissa without digits (".", or nothing between the sign and the
  // exponent) counts as 0; the text must still hold something after the
  // sign. Without it the mantissa needs a digit.
  bool BareMantissa = false;
};

class ScannedDecimal {
 public:
  // Characters of the text the number takes.
  std::size_t Length() const { return length_; }
  // Whether digits follow the separator.
  bool HasFraction() const { return fraction_; }
  // The number rounded once to extended precision; an overflow is infinite.
  Extended ToExtended() const;
  // The number rounded once to a double; nothing when it lies beyond the
  // double range (a number too small for it reads as 0 or a subnormal).
  std::optional<double> ToDouble() const;

 private:
  friend std::optional<ScannedDecimal> ScanDecimal(std::string_view text, const DecimalForm& form);
  std::string plain_;  // the number spelled with "." and no leading "+"
  std::size_t length_ = 0;
  bool fraction_ = false;
};

// The number of form at the start of text; nothing when it does not start
// with one.
std::optional<ScannedDecimal> ScanDecimal(std::string_view text, const DecimalForm& form);

}  // namespace orolith
