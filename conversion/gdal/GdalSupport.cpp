/*
 * Checks a GDAL writing format before any output is made, words a failed write for the user, and
 * relays GDAL's progress and stop requests to a conversion.
 */
#include "conversion/gdal/GdalSupport.h"

#include <gdal.h>

#include <cerrno>
#include <cstring>

#include "conversion/ConversionProgress.h"

namespace orolith {

FileError CannotWrite(const std::string& path, const std::string& why) {
  return FileError("Can not write " + path + ": " + why);
}

GDALDriver& WritingFormat(const std::string& name, const char* kind, const std::string& path,
                          const GridGeometry& grid) {
  StartGdal();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name.c_str());
  const bool raster = std::string(kind) == GDAL_DCAP_RASTER;
  // The kind also picks the word in the message, so a vector name missing reads "GDAL has no
  // vector format".
  if (!driver || !driver->GetMetadataItem(kind))
    throw CannotWrite(path, std::string("GDAL has no ") + (raster ? "raster" : "vector") + " format " + name);
  // Rasters may also be written by copying a dataset.
  if (!driver->GetMetadataItem(GDAL_DCAP_CREATE) && !(raster && driver->GetMetadataItem(GDAL_DCAP_CREATECOPY)))
    throw CannotWrite(path, "GDAL can not write " + name + " files");
  // Checked only after the format, so an unknown format is reported first even for an empty
  // window.
  if (grid.RowCount() <= 0 || grid.ColCount() <= 0) throw CannotWrite(path, "the window holds no sample");
  return *driver;
}

std::string WriteFailure(const StagedOutput& staged, const GdalMessages& messages, const char* otherwise) {
  // The staged file's size limit wins over GDAL's recorded refusal, which wins over its first
  // failure text.
  if (staged.ReachedFileSizeLimit()) return std::strerror(EFBIG);
  if (messages.roomRefused) return std::strerror(*messages.roomRefused);
  return staged.InTargetTerms(messages.failures.empty() ? otherwise : messages.failures.front());
}

int CPL_STDCALL GdalProgress(double complete, const char*, void* data) {
  auto* progress = static_cast<ConversionProgress*>(data);
  progress->ShowFraction(complete);
  // FALSE tells GDAL to end its work.
  return progress->StopAsked() ? FALSE : TRUE;
}

}  // namespace orolith
