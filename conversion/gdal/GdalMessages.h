// GDAL's messages on this thread, taken for as long as the object lives:
// nothing reaches standard error, and the failures and warnings can be told
// to the user in the program's own words.
#pragma once

#include <cpl_error.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace orolith {

class GdalMessages {
 public:
  GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::Take, this); }
  ~GdalMessages() { CPLPopErrorHandler(); }
  GdalMessages(const GdalMessages&) = delete;
  GdalMessages& operator=(const GdalMessages&) = delete;

  std::vector<std::string> failures;
  std::vector<std::string> warnings;
  // Where the first failure came with the system's refusal of a write for
  // want of room (a file size limit, a full disk, a quota), that reason.
  std::optional<int> roomRefused;

 private:
  static void CPL_STDCALL Take(CPLErr level, CPLErrorNum, const char* text) {
    const int reason = errno;
    auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if ((level == CE_Failure || level == CE_Fatal) && self->failures.empty() &&
        (reason == EFBIG || reason == ENOSPC || reason == EDQUOT))
      self->roomRefused = reason;
    // Some formats add the place in GDAL's source on lines of their own.
    std::string line(text, std::strcspn(text, "\n"));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (level == CE_Failure || level == CE_Fatal)
      self->failures.push_back(std::move(line));
    else if (level == CE_Warning)
      self->warnings.push_back(std::move(line));
  }
};

}  // namespace orolith
