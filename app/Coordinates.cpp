/*
 * Reads and writes latitudes, longitudes and the command line's distances and window sizes.
 * ParseCoordinate walks the text once with one index that its helpers (SkipBlanks, MarkAt,
 * ReadNumber) move by reference. It reads an optional sign, an optional leading hemisphere letter,
 * then up to three numbers, each optionally followed by a mark or a ":". Fractions, the limits of
 * minutes and seconds, the letter's axis and the range are checked only after the whole text is
 * read. FormatDms rounds to tenths of a second before splitting, and PositiveNumber and UnitAt
 * serve the size parsers.
 */
#include "app/Coordinates.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/DecimalScanner.h"

namespace orolith {

namespace {

// Degrees, Minutes and Seconds convert to 1, 2 and 3, the count of parts read once the matching
// number is stored; the check after each number and the kPartNames lookup rely on this order.
enum class Mark { None, Degrees, Minutes, Seconds };

// The marks after a part, longest first so that '' is read as seconds.
struct MarkText {
  std::string_view text;
  Mark mark;
};
// MarkAt takes the first entry that matches, so "''" must come before "'"; otherwise two
// apostrophes would read as a minutes mark followed by an unexpected "'".
constexpr std::array<MarkText, 9> kMarks{{
    {"''", Mark::Seconds},
    {"\"", Mark::Seconds},
    {"\u2033", Mark::Seconds},  // double prime
    {"\u201D", Mark::Seconds},  // closing double quotation mark, as word processors set "
    {"'", Mark::Minutes},
    {"\u2032", Mark::Minutes},  // prime
    {"\u2019", Mark::Minutes},  // closing single quotation mark, as word processors set '
    {"\u00B0", Mark::Degrees},  // degree sign
    {"\u00BA", Mark::Degrees},  // masculine ordinal, often typed for the degree sign
}};

constexpr std::string_view kMinusSign = "\u2212";
constexpr std::string_view kDegreeSign = "\u00B0";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// i moves only when a mark matches; on None it stays where it was.
Mark MarkAt(std::string_view s, std::size_t& i) {
  for (const MarkText& m : kMarks)
    if (s.substr(i).starts_with(m.text)) {
      i += m.text.size();
      return m.mark;
    }
  return Mark::None;
}

// Only ASCII letters are raised, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHemisphere(char c) {
  const char u = Upper(c);
  return u == 'N' || u == 'S' || u == 'E' || u == 'W';
}

// A plain decimal number at s[i]: digits with at most one separator ("." or
// separator), at least one digit, no sign and no exponent; i moves past it.
// Formed in extended precision, as the spin edits form what is typed into
// them.
struct Number {
  Extended value = 0;
  bool fraction = false;  // has digits after the separator
};

// i moves only when a number is read, so on failure the caller can name the character at i.
std::optional<Number> ReadNumber(std::string_view s, std::size_t& i, char separator) {
  const std::optional<ScannedDecimal> n = ScanDecimal(s.substr(i), {.Separator = separator, .DotToo = true});
  if (!n) return std::nullopt;
  i += n->Length();
  return Number{n->ToExtended(), n->HasFraction()};
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The character (or UTF-8 sequence) at s[i], for a message.
std::string_view CharacterAt(std::string_view s, std::size_t i) {
  // UTF-8 continuation bytes (10xxxxxx) are taken along, so a degree sign, two bytes, is quoted
  // whole rather than cut in half.
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return s.substr(i, n);
}

}  // namespace

Reading<Extended> ParseCoordinate(std::string_view s, CoordinateAxis axis, char separator) {
  const bool latitude = axis == CoordinateAxis::Latitude;
  Reading<Extended> r;
  auto refuse = [&r](std::string why) {
    r.Error = std::move(why);
    return r;
  };
  std::size_t i = 0;
  SkipBlanks(s, i);
  // A text of blanks only counts as empty.
  if (i == s.size()) return refuse(latitude ? "enter a latitude" : "enter a longitude");

  bool negative = false, signed_ = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    signed_ = true;
    ++i;
  } else if (s.substr(i).starts_with(kMinusSign)) {
    negative = signed_ = true;
    i += kMinusSign.size();
  }
  SkipBlanks(s, i);

  char hemisphere = 0;
  // A leading letter is taken here; a trailing one is caught inside the loop, where a second
  // letter is refused.
  if (i < s.size() && IsHemisphere(s[i])) {
    hemisphere = Upper(s[i++]);
    SkipBlanks(s, i);
  }

  struct Part {
    Extended value;
    bool fraction;
  };
  std::array<Part, 3> parts{};
  std::size_t count = 0;
  static constexpr const char* kPartNames[] = {"degrees", "minutes", "seconds"};
  while (i < s.size()) {
    if (IsHemisphere(s[i])) {
      if (hemisphere) return refuse("more than one hemisphere letter");
      hemisphere = Upper(s[i++]);
      SkipBlanks(s, i);
      // The trailing letter must end the text, blanks aside.
      if (i < s.size()) return refuse("nothing may follow the hemisphere letter");
      break;
    }
    const std::optional<Number> n = ReadNumber(s, i, separator);
    if (!n) return refuse("unexpected " + Quoted(CharacterAt(s, i)));
    // A fourth number is refused only after it has been read, so "unexpected" is kept for text
    // that is no number at all.
    if (count == parts.size()) return refuse("more than degrees, minutes and seconds");
    parts[count++] = {n->value, n->fraction};
    SkipBlanks(s, i);
    const std::size_t markAt = i;
    const Mark mark = i < s.size() ? MarkAt(s, i) : Mark::None;
    // A mark must match its position: in "49'" the count is 1 but the mark is Minutes (2), giving
    // "\"'\" marks the minutes but stands after the degrees".
    if (mark != Mark::None && static_cast<std::size_t>(mark) != count)
      return refuse(Quoted(s.substr(markAt, i - markAt)) + " marks the " + kPartNames[static_cast<int>(mark) - 1] +
                    " but stands after the " + kPartNames[count - 1]);
    SkipBlanks(s, i);
    // A ":" is taken only after an unmarked part; "49:" and "49: x" are refused here, and "49°:"
    // fails on the next pass as an unexpected ":".
    if (mark == Mark::None && i < s.size() && s[i] == ':') {
      ++i;
      SkipBlanks(s, i);
      if (i == s.size() || !(IsDigit(s[i]) || s[i] == '.' || s[i] == separator))
        return refuse("a number must follow \":\"");
    }
  }
  if (count == 0) return refuse("no number");
  // "49.5 30" is refused: the 30 would add to a degree value that is already fractional.
  for (std::size_t k = 0; k + 1 < count; ++k)
    if (parts[k].fraction) return refuse("only the last of degrees, minutes and seconds may have a fraction");
  // Degrees have no such limit here; the range checks below bound them.
  if (count >= 2 && parts[1].value >= 60) return refuse("minutes must be less than 60");
  if (count == 3 && parts[2].value >= 60) return refuse("seconds must be less than 60");

  if (hemisphere) {
    // Even a "+" together with a letter is refused.
    if (signed_) return refuse("give a sign or a hemisphere letter, not both");
    const bool northSouth = hemisphere == 'N' || hemisphere == 'S';
    if (latitude != northSouth) return refuse(latitude ? "a latitude takes N or S" : "a longitude takes E or W");
    negative = hemisphere == 'S' || hemisphere == 'W';
  }
  // "49 36 30" gives 49 + 36/60 + 30/3600 = 49.608333.
  Extended degrees = parts[0].value;
  if (count >= 2) degrees += parts[1].value / 60;
  if (count == 3) degrees += parts[2].value / 3600;
  // Exactly 90 is accepted.
  if (latitude && degrees > 90) return refuse("a latitude lies within 90\u00B0 south and 90\u00B0 north");
  // Without a letter a longitude may reach 360, so "-200" passes while "W 200" is refused.
  if (!latitude && hemisphere && degrees > 180)
    return refuse("a longitude lies within 180\u00B0 west and 180\u00B0 east");
  if (!latitude && degrees > 360) return refuse("a longitude lies within -360 and 360 degrees");
  r.Value = negative ? -degrees : degrees;
  return r;
}

std::string FormatDecimalDegrees(double degrees, char separator) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, degrees, std::chars_format::fixed, 6);
  // A value too long for the buffer gives an empty text.
  if (ec != std::errc()) return {};
  std::string text(buffer, end);
  // A small negative value such as -0.0000001 prints as "-0.000000"; the sign is dropped so that
  // zero never shows as negative.
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  for (char& c : text)
    if (c == '.') c = separator;
  return text;
}

std::string FormatDms(double degrees, CoordinateAxis axis, char separator) {
  // Beyond any place on earth the count of tenths would not fit.
  if (!(std::fabs(degrees) < 1e9)) return {};
  // With a hemisphere letter a longitude is at most 180 degrees either way,
  // and only so does the text read back: 252 is 108 W.
  if (axis == CoordinateAxis::Longitude) degrees = std::remainder(degrees, 360.0);
  // One degree is 36000 tenths of a second: 49.604167 gives 1785750, so d = 49, m = 36, s = 15, t
  // = 0, which reads 49°36'15.0". Rounding before the split lets 59.96 seconds carry into the
  // minutes.
  const std::int64_t tenths = std::llround(std::fabs(degrees) * 36000);
  const bool latitude = axis == CoordinateAxis::Latitude;
  // A value that rounds to zero gets N or E, so no "0°00'00.0\"S" appears.
  const char letter = tenths == 0 || degrees > 0 ? (latitude ? 'N' : 'E') : (latitude ? 'S' : 'W');
  const std::int64_t d = tenths / 36000, m = tenths / 600 % 60, s = tenths / 10 % 60, t = tenths % 10;
  // Minutes and seconds are padded to two digits: 7 becomes "07".
  auto two = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(d) + std::string(kDegreeSign) + two(m) + "'" + two(s) + separator + std::to_string(t) +
         "\"" + letter;
}

namespace {

// A positive number at s[i] (blanks around it skipped), or why not.
Reading<double> PositiveNumber(std::string_view s, std::size_t& i, char separator, const char* what) {
  Reading<double> r;
  SkipBlanks(s, i);
  const std::size_t start = i;
  const std::optional<Number> n = ReadNumber(s, i, separator);
  if (!n) {
    // At the end of the text the message is "no width" or "no radius"; otherwise it quotes the
    // offending character.
    r.Error = i < s.size() ? "unexpected " + Quoted(CharacterAt(s, i)) + " where the " + what + " belongs"
                           : std::string("no ") + what;
    return r;
  }
  // The negated test refuses zero and also NaN.
  if (!(n->value > 0)) {
    r.Error = "the " + std::string(what) + " " + Quoted(s.substr(start, i - start)) + " is not more than 0";
    return r;
  }
  r.Value = static_cast<double>(n->value);
  // Trailing blanks are skipped, so "10 km" reads like "10km".
  SkipBlanks(s, i);
  return r;
}

// The unit at the end of s from i: nothing (kilometres), "km" or "deg".
std::optional<SizeUnit> UnitAt(std::string_view s, std::size_t i) {
  std::string unit;
  // The rest is lowered so that "KM" and "Deg" read alike; blanks after the unit are kept, so "km
  // " is refused.
  for (; i < s.size(); ++i) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  if (unit.empty() || unit == "km") return SizeUnit::Kilometres;
  if (unit == "deg" || unit == kDegreeSign) return SizeUnit::Degrees;
  return std::nullopt;
}

}  // namespace

Reading<double> ParseDistance(std::string_view s, char separator) {
  std::size_t i = 0;
  Reading<double> r = PositiveNumber(s, i, separator, "distance");
  // Anything left after the number and its blanks refuses the distance.
  if (r.Ok() && i != s.size()) r.Error = "unexpected " + Quoted(CharacterAt(s, i)) + " after the distance";
  return r;
}

Reading<WindowSize> ParseWindowSize(std::string_view s) {
  Reading<WindowSize> r;
  std::size_t i = 0;
  // The command line always uses "." as the separator, whatever the locale.
  const Reading<double> width = PositiveNumber(s, i, '.', "width");
  if (!width.Ok()) {
    r.Error = width.Error;
    return r;
  }
  r.Value.Width = r.Value.Height = width.Value;
  // "3x2deg" gives a width of 3, a height of 2 and degrees as the unit; without "x" the unit
  // follows the width directly.
  if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    ++i;
    const Reading<double> height = PositiveNumber(s, i, '.', "height");
    if (!height.Ok()) {
      r.Error = height.Error;
      return r;
    }
    r.Value.Height = height.Value;
  }
  const std::optional<SizeUnit> unit = UnitAt(s, i);
  if (!unit) {
    r.Error = "the unit " + Quoted(s.substr(i)) + " is neither km nor deg";
    return r;
  }
  r.Value.Unit = *unit;
  return r;
}

Reading<WindowSize> ParseRadius(std::string_view s) {
  Reading<WindowSize> r;
  std::size_t i = 0;
  const Reading<double> radius = PositiveNumber(s, i, '.', "radius");
  if (!radius.Ok()) {
    r.Error = radius.Error;
    return r;
  }
  const std::optional<SizeUnit> unit = UnitAt(s, i);
  // A missing unit counts as kilometres; "deg" or any unknown text is refused.
  if (unit != SizeUnit::Kilometres) {
    r.Error = "a radius is given in km";
    return r;
  }
  // "5" gives a 10 by 10 km window.
  r.Value = {2 * radius.Value, 2 * radius.Value, SizeUnit::Kilometres};
  return r;
}

}  // namespace orolith
