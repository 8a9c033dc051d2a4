#include "conversion/gdal/GdalSupport.h"

#include <cpl_conv.h>
#include <gdal.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "conversion/ConversionProgress.h"

namespace orolith {

namespace {

// GDAL's block cache takes a share of the machine's memory by default, and
// fills it with blocks written while the copy goes on; the rows pass through
// once, so a few rows of output blocks are all it needs. A size the user
// sets (GDAL_CACHEMAX) stays.
constexpr GIntBig kBlockCacheBytes = GIntBig{16} << 20;

}  // namespace

void RegisterGdalFormats() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(kBlockCacheBytes);
  });
}

FileError CannotWrite(const std::string& path, const std::string& why) {
  return FileError("Can not write " + path + ": " + why);
}

GDALDriver& WritingFormat(const std::string& name, const char* kind, const std::string& path,
                          const GridGeometry& grid) {
  RegisterGdalFormats();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(name.c_str());
  const bool raster = std::string(kind) == GDAL_DCAP_RASTER;
  if (!driver || !driver->GetMetadataItem(kind))
    throw CannotWrite(path, std::string("GDAL has no ") + (raster ? "raster" : "vector") + " format " + name);
  // Rasters may also be written by copying a dataset.
  if (!driver->GetMetadataItem(GDAL_DCAP_CREATE) && !(raster && driver->GetMetadataItem(GDAL_DCAP_CREATECOPY)))
    throw CannotWrite(path, "GDAL can not write " + name + " files");
  if (grid.RowCount() <= 0 || grid.ColCount() <= 0) throw CannotWrite(path, "the window holds no sample");
  return *driver;
}

GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::Take, this); }
GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void CPL_STDCALL GdalMessages::Take(CPLErr level, CPLErrorNum, const char* text) {
  const int reason = errno;
  auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
  if ((level == CE_Failure || level == CE_Fatal) && self->failures.empty() &&
      (reason == EFBIG || reason == ENOSPC || reason == EDQUOT))
    self->roomRefused = reason;
  // Some formats add the place in GDAL's source on lines of their own.
  std::string line(text, std::strcspn(text, "\n"));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  if (level == CE_Failure || level == CE_Fatal) self->failures.push_back(std::move(line));
  else if (level == CE_Warning) self->warnings.push_back(std::move(line));
}

std::string WriteFailure(const StagedOutput& staged, const GdalMessages& messages, const char* otherwise) {
  if (staged.ReachedFileSizeLimit()) return std::strerror(EFBIG);
  if (messages.roomRefused) return std::strerror(*messages.roomRefused);
  return staged.InTargetTerms(messages.failures.empty() ? otherwise : messages.failures.front());
}

int CPL_STDCALL GdalProgress(double complete, const char*, void* data) {
  auto* progress = static_cast<ConversionProgress*>(data);
  progress->ShowFraction(complete);
  return progress->StopAsked() ? FALSE : TRUE;
}

}  // namespace orolith
