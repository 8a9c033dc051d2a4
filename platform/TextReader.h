// A reader of small text files by letter and by number token, with the
// rules the tile header scan relies on: blanks and control characters before
// a number are skipped, the end of the file there gives 0, a token is the run
// of characters above code 32 (at most 32 characters for an integer, 64 for a
// real, the rest left unread), and a token that is not a number is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orolith {

class TextReader {
 public:
  // Reads the whole file; throws FileError naming the file when it cannot.
  explicit TextReader(const std::string& path);
  // For text already in memory (tests, fuzzing).
  TextReader(std::string name, std::string content);

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Reads up to and including the next occurrence of letter (compared
  // exactly); throws FileError when the file ends first.
  void SkipPast(char letter);
  // Decimal with optional sign, or hexadecimal after "$" or "0x".
  std::int32_t ReadInteger();
  // Decimal with "." as the point, optional sign and exponent.
  double ReadReal();

  const std::string& Name() const { return name_; }

 private:
  // The next token of at most maxLength characters; empty at the end of the file.
  std::string_view NextToken(std::size_t maxLength);

  std::string name_;
  std::string text_;
  std::size_t pos_ = 0;
};

// The parsers behind ReadInteger and ReadReal, for whole tokens.
bool ParseInteger32(std::string_view token, std::int32_t& out);
bool ParseRealDot(std::string_view token, double& out);

}  // namespace orolith
