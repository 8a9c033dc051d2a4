#include "conversion/gdal/RasterSink.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "conversion/gdal/GdalSupport.h"
#include "conversion/gdal/GridDataset.h"
#include "grid/GSGridTypes.h"
#include "platform/Errors.h"
#include "platform/StagedOutput.h"
#include "sources/HeightBlock.h"

namespace orolith {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The Surfer grids hold no no-data code of their own, only their blank.
bool UsesSurferBlank(const std::string& driver) { return driver == "GS7BG" || driver == "GSBG"; }

// Bytes where they are asked for and the format takes them, 16-bit integers
// where the grid's heights are and the format takes them, else 32-bit floats.
GDALDataType SampleType(GDALDriver& driver, HeightType heights, bool bytes) {
  if (UsesSurferBlank(driver.GetDescription())) return GDT_Float32;
  const char* types = driver.GetMetadataItem(GDAL_DMD_CREATIONDATATYPES);
  const CPLStringList listed(CSLTokenizeString(types ? types : ""));
  if (bytes && (types == nullptr || listed.FindString("Byte") >= 0)) return GDT_Byte;
  if (heights == HeightType::Float32) return GDT_Float32;
  if (types == nullptr) return GDT_Int16;
  if (listed.FindString("Int16") >= 0 || listed.FindString("Float32") < 0) return GDT_Int16;
  return GDT_Float32;
}

std::string OptionKey(const std::string& option) { return Lower(option.substr(0, option.find('='))); }

// The value of option key among options, or fallback.
long OptionValue(const CPLStringList& options, const char* key, long fallback) {
  const char* value = options.FetchNameValue(key);
  return value ? std::atol(value) : fallback;
}

// The rows of one row of the output's blocks, for the tiled formats that
// compress each block whole: 0 for the others.
long BlockRowsOf(const std::string& driver, const CPLStringList& options) {
  if (driver == "GTiff" && CPLTestBool(options.FetchNameValueDef("TILED", "NO")))
    return OptionValue(options, "BLOCKYSIZE", 256);
  if (driver == "COG") return OptionValue(options, "BLOCKSIZE", 512);
  return 0;
}

// GDAL copies a grid into a compressed tiled file a swath of whole block
// rows at a time, but a swath no bigger than a quarter of the block cache:
// a wider grid is copied a group of block columns at a time, and every group
// reads its rows from the grid again, a whole pipeline's work over (a 7200
// columns wide window of floats took twice as long as it should).
// A swath is made to hold a whole row of blocks up to this bound, past
// which the memory a swath takes would cost more than reading again.
constexpr GIntBig kMaxSwathBytes = GIntBig{64} << 20;

GIntBig SwathBytes(const std::string& driver, const CPLStringList& options, GDALDataType type, std::int64_t cols) {
  const GIntBig blockRow = static_cast<GIntBig>(BlockRowsOf(driver, options)) * cols * GDALGetDataTypeSizeBytes(type);
  const GIntBig gdalDefault = std::max<GIntBig>(GDALGetCacheMax64() / 4, 1000000);
  return std::min(std::max(blockRow, gdalDefault), std::max(kMaxSwathBytes, gdalDefault));
}

}  // namespace

const std::vector<RasterFormat>& OfferedRasterFormats() {
  static const std::vector<RasterFormat> formats{
      {"GTiff", "GeoTIFF", ".tif"},
      {"COG", "Cloud-optimised GeoTIFF", ".tif"},
      {"AAIGrid", "ESRI ASCII grid", ".asc"},
      {"GS7BG", "Surfer 7 binary grid", ".grd"},
      {"netCDF", "netCDF", ".nc"},
  };
  return formats;
}

std::string RasterDriverForPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  const std::string extension = Lower(path.substr(dot));
  if (extension == ".tif" || extension == ".tiff") return "GTiff";
  if (extension == ".asc") return "AAIGrid";
  if (extension == ".nc") return "netCDF";
  return {};
}

std::vector<RasterDriverInfo> WritableRasterDrivers() {
  StartGdal();
  std::vector<RasterDriverInfo> drivers;
  GDALDriverManager* manager = GetGDALDriverManager();
  for (int i = 0; i < manager->GetDriverCount(); ++i) {
    GDALDriver* d = manager->GetDriver(i);
    if (!d->GetMetadataItem(GDAL_DCAP_RASTER)) continue;
    if (!d->GetMetadataItem(GDAL_DCAP_CREATE) && !d->GetMetadataItem(GDAL_DCAP_CREATECOPY)) continue;
    const char* title = d->GetMetadataItem(GDAL_DMD_LONGNAME);
    drivers.push_back({d->GetDescription(), title ? title : ""});
  }
  std::sort(drivers.begin(), drivers.end(),
            [](const RasterDriverInfo& a, const RasterDriverInfo& b) { return Lower(a.Name) < Lower(b.Name); });
  return drivers;
}

std::vector<std::string> RasterCreationOptions(const RasterExportRequest& request) {
  std::vector<std::string> options;
  if (request.Driver == "GTiff")
    options = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE", "PREDICTOR=2",
               "NUM_THREADS=ALL_CPUS"};
  else if (request.Driver == "COG")
    options = {"COMPRESS=DEFLATE", "PREDICTOR=YES", "NUM_THREADS=ALL_CPUS"};
  for (const std::string& option : request.CreationOptions) {
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos || equals == 0)
      throw Error("A creation option is KEY=VALUE, not \"" + option + "\"");
    const std::string key = OptionKey(option);
    options.erase(std::remove_if(options.begin(), options.end(),
                                 [&](const std::string& o) { return OptionKey(o) == key; }),
                  options.end());
    options.push_back(option);
  }
  return options;
}

void RasterSink::Write(GridReader& grid, ConversionProgress& progress) {
  const GridGeometry& geometry = grid.Geometry();
  written_ = geometry;
  const std::string& path = request_.OutputPath;
  auto cannotWrite = [&](const std::string& why) { return CannotWrite(path, why); };

  GdalMessages messages;
  GDALDriver* driver = &WritingFormat(request_.Driver, GDAL_DCAP_RASTER, path, geometry);

  CPLStringList options;
  try {
    for (const std::string& option : RasterCreationOptions(request_)) options.AddString(option.c_str());
  } catch (const Error& e) {
    throw cannotWrite(e.what());
  }
  // An option the format does not know would otherwise be passed over with
  // a warning: refused before anything is written.
  if (!GDALValidateCreationOptions(driver, options.List()))
    throw cannotWrite(messages.warnings.empty() ? "a creation option is refused" : messages.warnings.back());

  const GDALDataType type = SampleType(*driver, geometry.Type, request_.Bytes);
  const double noData = UsesSurferBlank(request_.Driver) ? static_cast<double>(GridBlankStored) : geometry.NoData;
  std::optional<GridDataset> source;
  try {
    source.emplace(grid, type, noData);
  } catch (const Error& e) {
    throw cannotWrite(e.what());
  }

  StagedOutput staged(path);
  messages.Clear();
  // A swath the user sets stays.
  const std::string swath = std::to_string(SwathBytes(request_.Driver, options, type, geometry.ColCount()));
  const CPLConfigOptionSetter swathSize("GDAL_SWATH_SIZE", swath.c_str(), true);
  GDALDataset* written =
      driver->CreateCopy(staged.StagedPath().c_str(), &*source, FALSE, options.List(), &GdalProgress, &progress);
  // Closing writes what is still held: its failures count as the copy's.
  if (written) GDALClose(written);

  progress.CheckStop();
  if (source->ReadFailure()) throw Error(*source->ReadFailure());
  if (!written || !messages.failures.empty())
    throw cannotWrite(WriteFailure(staged, messages, "GDAL could not write it"));
  staged.Commit();
}

}  // namespace orolith
