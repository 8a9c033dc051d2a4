/*
 * Loads a whole file, or takes given text, into one string and hands it out as letters to skip
 * past and as number tokens, with pos_ as the one cursor that every read moves forward. The
 * constructors fill text_. SkipPast, ReadInteger and ReadReal then consume it in whatever order
 * the caller's format needs, each starting where the last one stopped. The two parsers can also be
 * used alone: they accept a token only when all of it is a number. Failures name the file through
 * name_.
 */
#include "platform/TextReader.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/DecimalScanner.h"
#include "platform/Errors.h"
#include "platform/SystemCalls.h"

namespace orolith {

std::string SystemErrorText(const std::string& what, const std::string& path, int errnum) {
  return what + " " + path + ": " + std::strerror(errnum);
}

TextReader::TextReader(const std::string& path) : name_(path) {
  sys::Result<sys::File> opened = sys::OpenFile(path, O_RDONLY | O_CLOEXEC);
  if (!opened.Ok()) throw FileError(SystemErrorText("Can not open", path, opened.error));
  // A directory of that name reads as empty, and the scan then says what is
  // missing; any other failing read is the file's and says so.
  char chunk[4096];
  sys::Result<std::size_t> got;
  // Reads in chunks of 4096 bytes until a read fails or returns fewer bytes than asked for. A file
  // of exactly 8192 bytes therefore takes a third read, which returns 0.
  do {
    got = sys::Read(opened.value.Descriptor(), chunk, sizeof chunk);
    text_.append(chunk, got.value);
  } while (got.Ok() && got.value == sizeof chunk);
  if (!got.Ok() && got.error != EISDIR) throw FileError(SystemErrorText("Can not read", path, got.error));
}

TextReader::TextReader(std::string name, std::string content)
    : name_(std::move(name)), text_(std::move(content)) {}

void TextReader::SkipPast(char letter) {
  const std::size_t at = text_.find(letter, pos_);
  if (at == std::string::npos) {
    pos_ = text_.size();
    // The cursor is moved to the end before throwing, so a caller that catches the error and reads
    // on gets empty tokens, not the text before the missing letter.
    throw FileError(name_ + ": the file ends before the letter " + std::string(1, letter));
  }
  pos_ = at + 1;
}

std::string_view TextReader::NextToken(std::size_t maxLength) {
  while (!AtEnd() && static_cast<unsigned char>(text_[pos_]) <= 32) ++pos_;
  const std::size_t start = pos_;
  while (!AtEnd() && pos_ - start < maxLength && static_cast<unsigned char>(text_[pos_]) > 32) ++pos_;
  return std::string_view(text_).substr(start, pos_ - start);
}

std::int32_t TextReader::ReadInteger() {
  const std::string_view token = NextToken(32);
  if (token.empty()) return 0;
  std::int32_t value = 0;
  if (!ParseInteger32(token, value))
    throw ConvertError(name_ + ": \"" + std::string(token) + "\" is not an integer");
  return value;
}

double TextReader::ReadReal() {
  const std::string_view token = NextToken(64);
  if (token.empty()) return 0.0;
  double value = 0;
  if (!ParseRealDot(token, value))
    throw ConvertError(name_ + ": \"" + std::string(token) + "\" is not a number");
  return value;
}

bool ParseInteger32(std::string_view t, std::int32_t& out) {
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  std::uint64_t magnitude = 0;
  // from_chars on an unsigned type takes no sign and no "0x", so "+-5" and "$0x10" fail here.
  // Letter case does not matter: "$ff" and "$FF" both give 255.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  if (base == 16) {
    // Hexadecimal spells the 32-bit pattern: $FFFFFFFF is -1.
    if (magnitude > 0xFFFFFFFFull) return false;
    // Example: "$80000000" gives INT32_MIN and "-$1" gives -1. "-$80000000" is refused, because
    // INT32_MIN has no positive counterpart.
    std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    if (negative) {
      if (v == INT32_MIN) return false;
      v = -v;
    }
    out = v;
    return true;
  }
  // A negative decimal may reach one further: "-2147483648" is accepted, "2147483648" is not.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (magnitude > limit) return false;
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                 : static_cast<std::int32_t>(magnitude);
  return true;
}

bool ParseRealDot(std::string_view t, double& out) {
  // Checked here, not left to the library's reader, so that its own
  // leniencies ("inf", "nan", hexadecimal) never pass.
  const std::optional<ScannedDecimal> n = ScanDecimal(t, {.Sign = true, .Exponent = true});
  // Only a scan that covers the whole token counts, so text after a valid number makes the token
  // fail instead of being ignored.
  if (!n || n->Length() != t.size()) return false;
  // An overflow is not a number we can hold; an underflow reads as zero.
  const std::optional<double> v = n->ToDouble();
  if (!v) return false;
  out = *v;
  return true;
}

}  // namespace orolith
