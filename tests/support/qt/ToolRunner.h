// Runs a built tool as its own process and collects what it says.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orolith::test {

struct ToolRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Limits the tool runs under.
struct ToolLimits {
  // The largest file it may write (RLIMIT_FSIZE), with SIGXFSZ at its
  // default, as a shell's ulimit -f leaves them: a tool that does nothing
  // about it is ended by the first write past the limit.
  std::optional<long long> fileSize;
};

// Standard input, output and error are pipes, so the tool has no terminal.
// env entries are set on top of the test's own environment; LC_ALL is "C"
// unless env says otherwise.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, const ToolLimits& limits = {});

// The same with standard error on a pseudo terminal (standard output still a
// pipe); err is what the terminal received.
ToolRun RunToolOnTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace orolith::test
