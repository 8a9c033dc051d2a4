// What the sinks writing through GDAL's library share beyond GdalLibrary.h:
// the format checked before anything is made, the failure of a write named,
// and GDAL's progress handed on to a conversion's.
#pragma once

#include <cpl_port.h>
#include <gdal_priv.h>

#include <string>

#include "conversion/Grid.h"
#include "platform/Errors.h"
#include "platform/StagedOutput.h"
#include "platform/gdal/GdalLibrary.h"

namespace orolith {

// "Can not write <path>: <why>".
FileError CannotWrite(const std::string& path, const std::string& why);

// Where a sink begins: GDAL's format name, of the kind (GDAL_DCAP_RASTER or
// GDAL_DCAP_VECTOR), for writing grid into path, formats registered.
// CannotWrite when GDAL has no such format or cannot write it, or the grid
// has no node.
GDALDriver& WritingFormat(const std::string& name, const char* kind, const std::string& path,
                          const GridGeometry& grid);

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
