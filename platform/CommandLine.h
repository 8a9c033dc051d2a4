// How the program and the command-line tools read their command lines and
// what their exit statuses mean, so that the three answer alike: the same
// words for --help and --version, the same message and status for a line
// that cannot be read.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orolith {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// The status of a run ended by a signal, as a shell reports one (130 for
// SIGINT, 143 for SIGTERM).
constexpr int ExitStatusOfSignal(int signal) { return 128 + signal; }

// A command line that cannot be read; the text says what is wrong with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What any command line may ask for instead of work.
struct StandardFlags {
  bool help = false;
  bool version = false;
};

// The options a program takes, and the reading of its words by them. A word
// that starts with "-" is an option ("-" alone is an operand); "--" makes
// every word after it an operand; the other words are operands, wherever
// they stand.
class CommandLine {
 public:
  // --help and --version are known to every command line.
  explicit CommandLine(StandardFlags& flags);

  // An option without a value: given, it sets given to true.
  CommandLine& Flag(const std::string& name, bool& given);
  // An option whose value is the next word, handed to read; read throws
  // UsageError for a value it cannot take.
  CommandLine& Option(const std::string& name, std::function<void(const std::string& value)> read);
  // Words like "-5" and "-.5" are operands (coordinates), not options.
  CommandLine& NegativeNumbersAreOperands();

  // The operands of words (the line after the program's name), in order.
  // UsageError "unknown option <word>" or "<option> needs a value".
  std::vector<std::string> Read(const std::vector<std::string>& words) const;

 private:
  bool IsOption(const std::string& word) const;

  std::map<std::string, bool*> flags_;
  std::map<std::string, std::function<void(const std::string&)>> options_;
  bool negativeNumbersAreOperands_ = false;
};

// What a program says about itself.
struct ProgramText {
  const char* name;
  const char* version;
  const char* usage;
};

// A line that cannot be read: "<name>: <reason>" and the usage on standard
// error. Returns kExitUsage.
int UsageFailure(const ProgramText& program, const std::string& reason);

// --help (the usage) or --version ("<name> <version>") answered on standard
// output with kExitOk; nothing when the line asks for neither.
std::optional<int> HelpOrVersion(const ProgramText& program, const StandardFlags& flags);

}  // namespace orolith
