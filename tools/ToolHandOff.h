// A tool that leaves some command lines to a larger build of itself. The
// helper takes the process over (execv): the same process, arguments,
// standard streams, working directory and signals, so that the user sees one
// program. It is looked for beside this program (the build tree) and in the
// package's helper directory, given relative to this program's own at build
// time (OROLITH_HELPER_DIR: ../libexec/orolith beside /usr/bin), never on a
// path the environment or the command line could change.
#pragma once

namespace orolith::tools {

// Runs helper in place of this program with argv as it stands. Returns only
// when it cannot be started: "<program>: can not start <helper> (<where it
// was looked for>): <reason>" on standard error, and kExitError.
int HandOff(const char* program, const char* helper, char** argv);

}  // namespace orolith::tools
