// What the command-line tools share: the decimal separator from the user's
// locale, a progress bar drawn on a terminal, messages prefixed with the
// tool's name, and the reading of number words given on the command line
// (always with "." as the decimal point, whatever the locale).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/ProgressBar.h"

namespace orolith::tools {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// A command line that cannot be read: the tool prints the text and its usage
// and exits with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What every tool's command line may ask for instead of work.
struct ToolFlags {
  bool help = false;
  bool version = false;
  bool quiet = false;  // no progress bar even on a terminal
};

// --help, --version and --quiet, recorded in flags; false for any other word.
bool CommonFlag(const std::string& word, ToolFlags& flags);

// The words of a command line, one at a time.
class ArgumentWalk {
 public:
  explicit ArgumentWalk(const std::vector<std::string>& args) : args_(args) {}
  // The next word, or nullptr after the last.
  const std::string* Next() { return i_ < args_.size() ? &args_[i_++] : nullptr; }
  // The value of the option just read (the word after it), consumed;
  // UsageError when the line ends first.
  const std::string& Value() {
    if (i_ >= args_.size()) throw UsageError(args_[i_ - 1] + " needs a value");
    return args_[i_++];
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
};

// The frame of a tool's main: parse reads the arguments (after the program
// name; UsageError when it cannot), then --help or --version are answered, or
// run does the work with the user's decimal separator set and ToolDialogs
// installed. Returns the exit status: run's, kExitError for an error that
// escapes run or for any error shown on the way, kExitUsage for a usage error.
int ToolMain(const char* program, const char* usage, int argc, char** argv,
             const std::function<ToolFlags(const std::vector<std::string>&)>& parse,
             const std::function<int()>& run);

// "<program> <version>".
std::string VersionText(const std::string& program);

// Error and warning boxes become "<program>: text" on standard error; message
// boxes plain lines on standard output.
class ToolDialogs : public ConsoleDialogs {
 public:
  explicit ToolDialogs(std::string program) : program_(std::move(program)) {}
  void ErrorBox(const std::string& text) override;
  void WarningBox(const std::string& text) override;
  // How many error and warning lines were printed.
  int Errors() const { return errors_; }

 private:
  std::string program_;
  int errors_ = 0;
};

// A bar with a percentage on standard error, redrawn in place while visible
// and wiped when hidden.
class TerminalProgressBar : public ProgressBar {
 public:
  ~TerminalProgressBar() override;

 protected:
  void Changed() override;

 private:
  void Wipe();
  int shownPercent_ = -1;  // -1: nothing on the terminal
};

// Progress belongs on a terminal only: not when standard error is a file or a
// pipe, and not when the user asked for quiet.
bool ProgressWanted(bool quiet);

// Number words of the command line. Each throws UsageError naming the option
// (what) when the word is not a number of that kind.
double RealArgument(std::string_view word, const std::string& what);
std::int32_t IntegerArgument(std::string_view word, const std::string& what);

}  // namespace orolith::tools
