#include "tools/ToolHandOff.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace orolith::tools {

namespace {

// Where this program's file lies, symbolic links followed; empty when the
// system does not say.
std::string OwnDirectory() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string own(path, static_cast<std::size_t>(length));
  return own.substr(0, own.rfind('/'));
}

}  // namespace

int HandOff(const char* program, const char* helper, char** argv) {
  const std::string own = OwnDirectory();
  std::vector<std::string> places;
  if (!own.empty()) places = {own + "/" + helper, own + "/" OROLITH_HELPER_DIR "/" + helper};
  int error = ENOENT;
  for (const std::string& place : places) {
    ::execv(place.c_str(), argv);
    // Not there: the next place. There but not startable: that is the reason.
    if (errno != ENOENT) {
      error = errno;
      places = {place};
      break;
    }
  }
  std::string where;
  for (const std::string& place : places) where += (where.empty() ? "" : ", ") + place;
  if (where.empty()) where = "its own directory unknown";
  std::fprintf(stderr, "%s: can not start %s (%s): %s\n", program, helper, where.c_str(), std::strerror(error));
  return kExitError;
}

}  // namespace orolith::tools
