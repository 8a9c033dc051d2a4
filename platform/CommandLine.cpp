/*
 * Keeps a table of named flags and value options, then walks the words of a command line once: it
 * sets flags, hands option values to their readers and gathers every other word as an operand, in
 * order. Flag and Option return the object so that calls chain, and every registration must come
 * before Read, which only looks the tables up. A name registered twice keeps its last entry, and a
 * name that is both a flag and an option acts as the flag.
 */
#include "platform/CommandLine.h"

#include <cstdio>

namespace orolith {

// The bools are kept by pointer, so flags must outlive this CommandLine and every call to Read.
CommandLine::CommandLine(StandardFlags& flags) {
  Flag("--help", flags.help);
  Flag("--version", flags.version);
}

CommandLine& CommandLine::Flag(const std::string& name, bool& given) {
  flags_[name] = &given;
  return *this;
}

CommandLine& CommandLine::Option(const std::string& name, std::function<void(const std::string&)> read) {
  options_[name] = std::move(read);
  return *this;
}

CommandLine& CommandLine::NegativeNumbersAreOperands() {
  negativeNumbersAreOperands_ = true;
  return *this;
}

bool CommandLine::IsOption(const std::string& word) const {
  if (word.size() < 2 || word[0] != '-') return false;
  // Only a digit or "." after the dash can make an operand: "-x" and "--x" stay options under any
  // setting, and a lone "-" is too short to be one.
  const bool number = (word[1] >= '0' && word[1] <= '9') || word[1] == '.';
  return !(negativeNumbersAreOperands_ && number);
}

std::vector<std::string> CommandLine::Read(const std::vector<std::string>& words) const {
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") {
      // The words after "--" are taken as they stand, even those that look like options, and "--"
      // itself is dropped.
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (!IsOption(word)) {
      operands.push_back(word);
    } else if (const auto flag = flags_.find(word); flag != flags_.end()) {
      *flag->second = true;
    } else if (const auto option = options_.find(word); option != options_.end()) {
      if (i + 1 == words.size()) throw UsageError(word + " needs a value");
      // The value word is used up here, so it is never read as an option: "-o -x" gives "-x" to
      // the reader of -o.
      option->second(words[++i]);
    } else {
      throw UsageError("unknown option " + word);
    }
  }
  return operands;
}

int UsageFailure(const ProgramText& program, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n%s", program.name, reason.c_str(), program.usage);
  return kExitUsage;
}

std::optional<int> HelpOrVersion(const ProgramText& program, const StandardFlags& flags) {
  if (flags.help) {
    std::fputs(program.usage, stdout);
    return kExitOk;
  }
  if (flags.version) {
    std::printf("%s %s\n", program.name, program.version);
    return kExitOk;
  }
  return std::nullopt;
}

}  // namespace orolith
