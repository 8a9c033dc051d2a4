// A tile's sample file opened to be read, the one way every reader of
// samples opens one: read-only and never created (a missing tile stays
// missing), with a shared advisory lock (flock) that keeps cooperating
// writers out for as long as the descriptor is open, and refused unless it
// is a regular file holding something.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SystemCalls.h"

namespace orolith {

struct OpenedSampleFile {
  sys::File File;  // closing it drops the lock
  std::int64_t Size = 0;
  // Empty when opened; else why not, naming the file: "Can not open
  // <path>: " and the system's reason, "not a regular file" or "the file
  // is empty". Nothing is left open then.
  std::string Failure;
  bool Ok() const { return Failure.empty(); }
};

OpenedSampleFile OpenSampleFile(const std::string& path);

}  // namespace orolith
