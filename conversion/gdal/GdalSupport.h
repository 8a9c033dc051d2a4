// What the writers through GDAL's library share: GDAL's formats registered
// once with a block cache sized for rows that pass through once, GDAL's
// messages taken on the writing thread instead of standard error, and
// GDAL's progress handed on to a conversion's.
#pragma once

#include <cpl_error.h>
#include <cpl_port.h>
#include <gdal_priv.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/Grid.h"
#include "platform/Errors.h"
#include "platform/StagedOutput.h"

namespace orolith {

// Registers GDAL's formats, the first time only.
void RegisterGdalFormats();

// "Can not write <path>: <why>".
FileError CannotWrite(const std::string& path, const std::string& why);

// Where a sink begins: GDAL's format name, of the kind (GDAL_DCAP_RASTER or
// GDAL_DCAP_VECTOR), for writing grid into path, formats registered.
// CannotWrite when GDAL has no such format or cannot write it, or the grid
// has no node.
GDALDriver& WritingFormat(const std::string& name, const char* kind, const std::string& path,
                          const GridGeometry& grid);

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

  // Forgets the failures so far (those of checks before the writing).
  void Clear() {
    failures.clear();
    roomRefused.reset();
  }

 private:
  static void CPL_STDCALL Take(CPLErr level, CPLErrorNum, const char* text);
};

// Why writing into staged failed, for "Can not write <file>: <why>": the
// file size limit and a full disk named as such (formats word the system's
// refusals their own way, when they say anything), else GDAL's first failure
// in the target's terms, else otherwise.
std::string WriteFailure(const StagedOutput& staged, const GdalMessages& messages, const char* otherwise);

// A GDALProgressFunc over a ConversionProgress (data): the share done shown;
// a stop ends GDAL's work (GDAL is not unwound through: it is told to end,
// and the stop is raised after it returns).
int CPL_STDCALL GdalProgress(double complete, const char* message, void* data);

}  // namespace orolith
