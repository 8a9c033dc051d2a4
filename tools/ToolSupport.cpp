#include "tools/ToolSupport.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "platform/Interruption.h"
#include "platform/NumberFormat.h"
#include "platform/TextReader.h"
#include "platform/qt/Locale.h"

namespace orolith::tools {

CommandLine ToolCommandLine(ToolFlags& flags) {
  CommandLine line(flags);
  line.Flag("--quiet", flags.quiet);
  return line;
}

int ToolMain(const char* program, const char* usage, int argc, char** argv,
             const std::function<ToolFlags(const std::vector<std::string>&)>& parse,
             const std::function<int()>& run) {
  if (const std::optional<int> answered = ReadToolLine(program, usage, argc, argv, parse)) return *answered;
  return RunToolWork(program, run);
}

std::optional<int> ReadToolLine(const char* program, const char* usage, int argc, char** argv,
                                const std::function<ToolFlags(const std::vector<std::string>&)>& parse) {
  const ProgramText text{program, OROLITH_VERSION, usage};
  ToolFlags flags;
  try {
    flags = parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    return UsageFailure(text, e.what());
  }
  return HelpOrVersion(text, flags);
}

int RunToolWork(const char* program, const std::function<int()>& run) {
  // Before the work starts any thread of its own.
  EndOnInterrupt();
  FailWritesPastTheFileSizeLimit();
  // Numbers are written with the user's separator, read once here.
  UseLocaleDecimalSeparator();
  ToolDialogs dialogs(program);
  SetDialogs(&dialogs);
  int status = kExitError;
  try {
    status = run();
  } catch (const std::exception& e) {
    dialogs.ErrorBox(e.what());
  }
  // A failure shown on the way (releasing the samples, updating a grid)
  // fails the run even when the file was written.
  if (status == kExitOk && dialogs.Errors() > 0) status = kExitError;
  SetDialogs(nullptr);
  return status;
}

void ToolDialogs::ErrorBox(const std::string& text) {
  ++errors_;
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
}

void ToolDialogs::WarningBox(const std::string& text) { ErrorBox(text); }

TerminalProgressBar::~TerminalProgressBar() { Wipe(); }

void TerminalProgressBar::Changed() {
  if (!Visible()) {
    Wipe();
    return;
  }
  const long long span = static_cast<long long>(Max()) - Min();
  const int percent = span <= 0 ? 100 : static_cast<int>((Position() - Min()) * 100LL / span);
  // Redrawn only when the figure changes: a row-by-row position would
  // otherwise write to the terminal thousands of times.
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
}

void TerminalProgressBar::Wipe() {
  if (shownPercent_ < 0) return;
  shownPercent_ = -1;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

bool ProgressWanted(bool quiet) { return !quiet && ::isatty(STDERR_FILENO) == 1; }

double RealArgument(std::string_view word, const std::string& what) {
  double value = 0;
  if (word.empty() || !ParseRealDot(word, value)) throw UsageError(what + ": \"" + std::string(word) + "\" is not a number");
  return value;
}

std::int32_t IntegerArgument(std::string_view word, const std::string& what) {
  std::int32_t value = 0;
  // The window's text for a step that is not an integer.
  if (word.empty() || !ParseInteger32(word, value))
    throw UsageError(what + ": \"" + std::string(word) + "\" is not a valid integer value");
  return value;
}

}  // namespace orolith::tools
