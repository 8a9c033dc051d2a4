// What every use of GDAL's library here shares: its formats registered once
// with a block cache sized for rows that pass through once, and its
// messages caught instead of printed.
#pragma once

#include <cpl_error.h>

#include <optional>
#include <string>
#include <vector>

namespace orolith {

// Registers GDAL's formats, once per process. GDAL's block cache takes a
// share of the machine's memory by default and fills it with blocks written
// while a copy goes on; the rows pass through once, so a few rows of output
// blocks are all it needs. A size the user sets (GDAL_CACHEMAX) stays.
void StartGdal();

// GDAL's messages on this thread, for as long as it lives; nothing reaches
// standard error.
class GdalMessages {
 public:
  GdalMessages();
  ~GdalMessages();
  GdalMessages(const GdalMessages&) = delete;
  GdalMessages& operator=(const GdalMessages&) = delete;

  std::vector<std::string> failures;
  std::vector<std::string> warnings;
  // Where the first failure came with the system's refusal of a write for
  // want of room (a file size limit, a full disk, a quota), that reason.
  std::optional<int> roomRefused;

  // Forgets the failures so far (those of checks before a write).
  void Clear() {
    failures.clear();
    roomRefused.reset();
  }

 private:
  static void CPL_STDCALL Take(CPLErr level, CPLErrorNum, const char* text);
};

}  // namespace orolith
