/*
 * Tests the command-line reader, which registers flags and options on a CommandLine built over
 * StandardFlags and turns a word list into operands. Options and operands may appear in any order;
 * an option's value is simply the next word, "--" ends option reading and "-" alone is an operand.
 * Unknown words starting with a dash raise UsageError, unless negative numbers are declared to be
 * operands, and --help and --version are noted in the StandardFlags.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace orolith {
namespace {

using Words = std::vector<std::string>;

// What a line read by a program with --quiet, --size VALUE and negative
// numbers as operands (or not) comes to.
struct Read {
  Words operands;
  bool help = false, version = false, quiet = false;
  std::string size;
  std::string error;
};

// A fresh reader for each call, so no flag or value carries from one case to the next; a
// UsageError is caught and its text kept in error.
Read ReadLine(const Words& words, bool negativeNumbers) {
  Read r;
  StandardFlags flags;
  CommandLine line(flags);
  // Flag stores into the bool it is given, and Option hands the value to the callback.
  line.Flag("--quiet", r.quiet).Option("--size", [&r](const std::string& v) { r.size = v; });
  if (negativeNumbers) line.NegativeNumbersAreOperands();
  try {
    r.operands = line.Read(words);
  } catch (const UsageError& e) {
    r.error = e.what();
  }
  r.help = flags.help;
  r.version = flags.version;
  return r;
}

TEST(CommandLine, OptionsAndOperandsInAnyOrder) {
  struct Case {
    Words words;
    bool negativeNumbers;
    Words operands;
    std::string size;
    std::string error;
  } cases[] = {
      {{"a", "--size", "3", "b"}, false, {"a", "b"}, "3", ""},
      // The value is the next word, whatever it looks like.
      {{"--size", "--help", "a"}, false, {"a"}, "--help", ""},
      {{"--size", "-1"}, false, {}, "-1", ""},
      {{"a", "--size"}, false, {}, "", "--size needs a value"},
      {{"-", "a"}, false, {"-", "a"}, "", ""},
      {{"a", "--", "--size", "-x", "--"}, false, {"a", "--size", "-x", "--"}, "", ""},
      {{"--bogus", "a"}, false, {}, "", "unknown option --bogus"},
      {{"--size=3"}, false, {}, "", "unknown option --size=3"},
      {{"-5"}, false, {}, "", "unknown option -5"},
      {{"-5", "-.5", "1"}, true, {"-5", "-.5", "1"}, "", ""},
      {{"-x"}, true, {}, "", "unknown option -x"},
  };
  for (const Case& c : cases) {
    const Read r = ReadLine(c.words, c.negativeNumbers);
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(r.error, c.error);
    // Operands and size are compared only when no error was expected, since a failed read leaves
    // them unset.
    if (c.error.empty()) {
      EXPECT_EQ(r.operands, c.operands);
      EXPECT_EQ(r.size, c.size);
    }
  }
}

TEST(CommandLine, FlagsAreNotedWherePlaced) {
  // A flag counts wherever it stands, after an operand too.
  const Read r = ReadLine({"x", "--version", "--quiet"}, false);
  EXPECT_TRUE(r.version && r.quiet);
  EXPECT_FALSE(r.help);
  EXPECT_EQ(r.operands, Words{"x"});
  EXPECT_TRUE(ReadLine({"--help"}, false).help);
}

}  // namespace
}  // namespace orolith
