/*
 * Sets GDAL up once per process and collects its messages per scope. StartGdal registers the
 * formats and caps the block cache under call_once. A GdalMessages object installs Take as this
 * thread's error handler, with itself as the user data, so Take sorts each message into its lists
 * until the object is destroyed and the handler is popped.
 */
#include "platform/gdal/GdalLibrary.h"

#include <cpl_conv.h>
#include <gdal_priv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace orolith {

namespace {

constexpr GIntBig kBlockCacheBytes = GIntBig{16} << 20;

}  // namespace

void StartGdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(kBlockCacheBytes);
  });
}

GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::Take, this); }

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void CPL_STDCALL GdalMessages::Take(CPLErr level, CPLErrorNum, const char* text) {
  // errno is saved first, before the calls below can change it.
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

}  // namespace orolith
