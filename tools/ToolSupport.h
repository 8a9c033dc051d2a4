// What the command-line tools share: the decimal separator from the user's
// locale, a progress bar drawn on a terminal, messages prefixed with the
// tool's name, the stop on an interrupt, and the reading of number words
// given on the command line (always with "." as the decimal point, whatever
// the locale).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/ProgressBar.h"

namespace orolith::tools {

// What every tool's command line may ask for besides its work.
struct ToolFlags : StandardFlags {
  bool quiet = false;  // no progress bar even on a terminal
};

// The command line every tool starts from: --help, --version and --quiet.
CommandLine ToolCommandLine(ToolFlags& flags);

// The frame of a tool's main: parse reads the arguments (after the program
// name; UsageError when it cannot), then --help or --version are answered, or
// run does the work with the user's decimal separator set, ToolDialogs
// installed and SIGINT and SIGTERM ending the run (Interruption.h). Returns
// the exit status: run's, kExitError for an error that escapes run or for any
// error shown on the way, kExitUsage for a usage error.
int ToolMain(const char* program, const char* usage, int argc, char** argv,
             const std::function<ToolFlags(const std::vector<std::string>&)>& parse,
             const std::function<int()>& run);

// ToolMain's two halves, for a tool that decides between them where its
// work is done. The first reads the line: the exit status when that ends the
// run (a usage error, --help, --version), else nullopt.
std::optional<int> ReadToolLine(const char* program, const char* usage, int argc, char** argv,
                                const std::function<ToolFlags(const std::vector<std::string>&)>& parse);
// The second does the work.
int RunToolWork(const char* program, const std::function<int()>& run);

// The same for a tool whose parse gives its Options and whose run takes them.
template <typename Options, typename Run>
int ToolMain(const char* program, const char* usage, int argc, char** argv,
             Options (*parse)(const std::vector<std::string>&), Run run) {
  Options options;
  return ToolMain(
      program, usage, argc, argv, [&](const std::vector<std::string>& args) -> ToolFlags { return options = parse(args); },
      [&] { return run(options); });
}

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
