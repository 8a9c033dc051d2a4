#include "sources/gdal/GdalRasters.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "platform/gdal/GdalLibrary.h"
#include "sources/RasterTiles.h"
#include "sources/SrtmTile.h"
#include "sources/TileSetReader.h"

namespace orolith {

namespace {

// Formats that are no file of samples but point elsewhere: to other files
// (a virtual raster) or to a server on the network. A file named as a tile
// and holding one of them is not followed.
constexpr const char* kNotFollowed[] = {"VRT",  "DERIVED", "GTI",    "WMS",     "WMTS",  "WCS",    "HTTP",
                                        "DAAS", "EEDAI",   "OGCAPI", "PLMOSAIC", "STACIT", "STACTA", "NGW",
                                        "ESRIC", "PostGISRaster"};

// The raster formats a tile is read from: every one GDAL has but those.
const CPLStringList& TileFormats() {
  static const CPLStringList formats = [] {
    CPLStringList list;
    GDALDriverManager* manager = GetGDALDriverManager();
    for (int i = 0; i < manager->GetDriverCount(); ++i) {
      GDALDriver* driver = manager->GetDriver(i);
      if (!driver->GetMetadataItem(GDAL_DCAP_RASTER)) continue;
      const std::string name = driver->GetDescription();
      if (std::none_of(std::begin(kNotFollowed), std::end(kNotFollowed),
                       [&](const char* n) { return EQUAL(n, name.c_str()); }))
        list.AddString(name.c_str());
    }
    return list;
  }();
  return formats;
}

void RegisterGdal() {
  StartGdal();
  static std::once_flag once;
  std::call_once(once, [] {
    // GDAL's own threads (a writer's compression) have no handler of ours
    // pushed: their failures reach the call that waits for them, and must
    // not be printed by the way. The reader keeps the windows it reads
    // itself, so StartGdal's small block cache only passes blocks on.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    (void)TileFormats();
  });
}

GDALDatasetH OpenTileFile(const std::string& gdalPath, unsigned flags) {
  return GDALOpenEx(gdalPath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | flags, TileFormats().List(), nullptr,
                    nullptr);
}

// The failure GDAL's messages on this thread tell last, or otherwise.
std::string LastFailure(const GdalMessages& messages, const char* otherwise) {
  return messages.failures.empty() ? otherwise : messages.failures.back();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// A file in an archive that may be the tile: a raster tile's name that is
// no archive itself, or an SRTM file.
bool IsRasterMember(const std::string& name) {
  const std::string base = BaseName(name);
  return !EndsWith(Lower(base), ".zip") && (IsRasterTileName(base) || IsSrtmFileName(base));
}

// WGS 84 latitude and longitude, in whichever axis order and whichever of
// its realisations, a vertical part set aside.
bool IsWgs84Geographic(OGRSpatialReference crs) {
  if (crs.IsCompound()) crs.StripVertical();
  if (!crs.IsGeographic()) return false;
  OGRSpatialReference wgs84;
  if (wgs84.importFromEPSG(4326) == OGRERR_NONE) {
    const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                             "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", nullptr};
    if (crs.IsSame(&wgs84, options)) return true;
  }
  const char* datum = crs.GetAttrValue("DATUM");
  const std::string name = datum ? datum : "";
  const bool wgs84Datum = name == "WGS_1984" || name.find("World Geodetic System 1984") == 0 || name == "WGS 84";
  return wgs84Datum && std::fabs(crs.GetAngularUnits() - M_PI / 180) < 1e-12 && crs.GetPrimeMeridian() == 0;
}

// How many threads decode the blocks of one read: GDAL_NUM_THREADS, else
// every core; at most kMaxDecodeThreads, which bounds the handles a read
// opens on its file.
constexpr int kMaxDecodeThreads = 8;

int DecodeThreads() {
  const char* wanted = CPLGetConfigOption("GDAL_NUM_THREADS", "ALL_CPUS");
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int n = EQUAL(wanted, "ALL_CPUS") ? cores : std::atoi(wanted);
  return std::clamp(n, 1, kMaxDecodeThreads);
}

// A raster file read a window at a time. The blocks of one read are decoded
// on several threads of ours, each through a handle of its own on the file
// (GDAL's handles serve one thread at a time). GDAL's own thread pool is left
// to the writers: a read on it would hold the pool's threads while making
// room in the block cache by writing a writer's blocks, which waits on the
// writer's compression in that same pool.
class GdalRasterFile final : public RasterFile {
 public:
  GdalRasterFile(std::string path, std::string gdalPath, GDALDatasetH dataset)
      : path_(std::move(path)), gdalPath_(std::move(gdalPath)), dataset_(dataset) {
    const int bands = GDALGetRasterCount(dataset_);
    if (bands == 0) {
      const int subdatasets = CSLCount(GDALGetMetadata(dataset_, "SUBDATASETS")) / 2;
      throw Error(path_ + ": holds no band of heights" +
                  (subdatasets > 0 ? " (it holds " + std::to_string(subdatasets) + " subdatasets)" : std::string()));
    }
    if (bands > 1)
      throw Error(path_ + ": holds " + std::to_string(bands) + " bands; a tile is one band of heights");
    band_ = GDALGetRasterBand(dataset_, 1);

    double gt[6];
    if (GDALGetGeoTransform(dataset_, gt) != CE_None)
      throw Error(path_ + ": has no georeference: nothing says where its samples lie");
    if (gt[2] != 0 || gt[4] != 0) throw Error(path_ + ": its grid is rotated; a tile's rows run west to east");
    if (gt[5] > 0) throw Error(path_ + ": it is south-up (its first row is its southern one); a tile is north-up");
    if (!(gt[1] > 0) || !(gt[5] < 0) || !std::isfinite(gt[0]) || !std::isfinite(gt[3]))
      throw Error(path_ + ": its sample spacing (" + FormatGeneral(gt[1], '.') + ", " + FormatGeneral(gt[5], '.') +
                  ") does not place rows north to south and columns west to east");

    if (const OGRSpatialReferenceH crs = GDALGetSpatialRef(dataset_);
        crs && !OGRSpatialReference::FromHandle(crs)->IsEmpty()) {
      const OGRSpatialReference& given = *OGRSpatialReference::FromHandle(crs);
      if (!IsWgs84Geographic(given)) {
        const char* name = given.GetName();
        throw Error(path_ + ": its coordinate system is " + (name && *name ? name : "not geographic") +
                    ", not latitude and longitude on WGS 84 (EPSG:4326)");
      }
    } else {
      layout_.WithoutCrs = true;
    }

    const GDALDataType type = GDALGetRasterDataType(band_);
    if (GDALDataTypeIsComplex(type)) throw Error(path_ + ": its samples are complex numbers, not heights");
    layout_.Type = type == GDT_Byte || type == GDT_Int16 ? HeightType::Int16 : HeightType::Float32;
    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band_, &hasNoData);
    DemTileHeader& h = layout_.Header;
    h.BrackCode = kSrtmNoData;
    if (hasNoData) {
      if (layout_.Type == HeightType::Float32) {
        layout_.NoData = noData;
      } else if (noData == std::nearbyint(noData) && noData >= INT16_MIN && noData <= INT16_MAX) {
        // A value 16 bits cannot hold marks no sample.
        layout_.NoData = noData;
        h.BrackCode = static_cast<std::int16_t>(noData);
      }
    }
    h.NumRow = GDALGetRasterYSize(dataset_);
    h.NumCol = GDALGetRasterXSize(dataset_);
    // Pixels are areas in GDAL's geotransform whatever the file says: a
    // file of points has its corner moved half a pixel already. The sample
    // lies at the pixel's centre.
    h.StepLon = gt[1];
    h.StepLat = -gt[5];
    h.UpperLeftLon = static_cast<double>(static_cast<long double>(gt[0]) + static_cast<long double>(gt[1]) / 2);
    h.UpperLeftLat = static_cast<double>(static_cast<long double>(gt[3]) + static_cast<long double>(gt[5]) / 2);
    int bw = 0, bh = 0;
    GDALGetBlockSize(band_, &bw, &bh);
    blockCols_ = std::max(bw, 1);
    blockRows_ = std::max(bh, 1);
  }

  ~GdalRasterFile() override {
    if (dataset_) GDALClose(dataset_);
  }

  const RasterLayout& Layout() const override { return layout_; }
  std::int64_t BlockRows() const override { return blockRows_; }
  std::int64_t BlockCols() const override { return blockCols_; }

  void Read(std::int64_t row0, std::int64_t rows, std::int64_t col0, std::int64_t cols, void* out) override {
    const GDALDataType type = layout_.Type == HeightType::Int16 ? GDT_Int16 : GDT_Float32;
    const int size = GDALGetDataTypeSizeBytes(type);
    // The window's part in each block it touches.
    struct Part {
      std::int64_t row0, rows, col0, cols;
    };
    std::vector<Part> parts;
    for (std::int64_t y = row0 / blockRows_; y * blockRows_ < row0 + rows; ++y)
      for (std::int64_t x = col0 / blockCols_; x * blockCols_ < col0 + cols; ++x) {
        const std::int64_t r0 = std::max(row0, y * blockRows_), r1 = std::min(row0 + rows, (y + 1) * blockRows_);
        const std::int64_t c0 = std::max(col0, x * blockCols_), c1 = std::min(col0 + cols, (x + 1) * blockCols_);
        parts.push_back({r0, r1 - r0, c0, c1 - c0});
      }
    // Several blocks: each thread through a handle of its own, opened for
    // this read. Closing them after drops their blocks from GDAL's cache
    // (the reader keeps what it reads) and the buffers they hold.
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(DecodeThreads()), parts.size());
    std::vector<GDALDatasetH> handles;
    if (workers > 1) {
      CPLSetThreadLocalConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "TRUE");  // known to be there
      for (std::size_t t = 0; t < workers; ++t)
        if (GDALDatasetH h = OpenTileFile(gdalPath_, 0))
          handles.push_back(h);
      CPLSetThreadLocalConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", nullptr);
    }
    if (handles.empty()) handles.push_back(dataset_);
    std::atomic<std::size_t> next{0};
    std::vector<std::string> failures(handles.size());
    auto work = [&](GDALDatasetH dataset, std::string& failure) {
      GdalMessages messages;
      GDALRasterBand* band = GDALRasterBand::FromHandle(GDALGetRasterBand(dataset, 1));
      for (std::size_t k = next++; k < parts.size() && failure.empty(); k = next++) {
        const Part& p = parts[k];
        auto* at = static_cast<GByte*>(out) + ((p.row0 - row0) * cols + (p.col0 - col0)) * size;
        if (band->RasterIO(GF_Read, static_cast<int>(p.col0), static_cast<int>(p.row0), static_cast<int>(p.cols),
                           static_cast<int>(p.rows), at, static_cast<int>(p.cols), static_cast<int>(p.rows), type,
                           size, static_cast<GSpacing>(cols) * size, nullptr) != CE_None) {
          failure = LastFailure(messages, "GDAL could not read its samples");
          continue;
        }
        // Copied out: the block makes room in GDAL's cache at once.
        (void)band->FlushBlock(static_cast<int>(p.col0 / blockCols_), static_cast<int>(p.row0 / blockRows_), FALSE);
      }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < handles.size(); ++t) helpers.emplace_back(work, handles[t], std::ref(failures[t]));
    work(handles[0], failures[0]);
    for (std::thread& helper : helpers) helper.join();
    if (handles[0] != dataset_)
      for (GDALDatasetH h : handles) GDALClose(h);
    for (const std::string& failure : failures)
      if (!failure.empty()) throw SampleReadError("Can not read " + path_ + ": " + failure);
  }

 private:
  std::string path_;
  std::string gdalPath_;
  GDALDatasetH dataset_;
  GDALRasterBandH band_ = nullptr;
  RasterLayout layout_;
  std::int64_t blockRows_ = 1, blockCols_ = 1;
};

class GdalRasterOpener final : public RasterOpener {
 public:
  std::unique_ptr<RasterFile> Open(const std::string& path) override {
    RegisterGdal();
    GdalMessages messages;
    const std::string gdalPath = GdalPathOf(path);
    GDALDatasetH dataset = OpenTileFile(gdalPath, GDAL_OF_VERBOSE_ERROR);
    if (!dataset)
      throw Error("Can not open " + path + ": " + LastFailure(messages, "GDAL reads no raster from it"));
    return std::make_unique<GdalRasterFile>(path, gdalPath, dataset);
  }
};

}  // namespace

std::string GdalPathOf(const std::string& path) {
  if (!EndsWith(Lower(path), ".zip")) return path;
  RegisterGdal();
  GdalMessages messages;
  const std::string root = "/vsizip/" + path;
  char** listed = VSIReadDirRecursive(root.c_str());
  if (!listed) throw Error("Can not open " + path + ": not a zip archive GDAL can read");
  std::vector<std::string> rasters;
  for (char** entry = listed; *entry; ++entry)
    if (IsRasterMember(*entry)) rasters.emplace_back(*entry);
  CSLDestroy(listed);
  if (rasters.empty())
    throw Error(path + ": the archive holds no raster (looked for " + TileKindsText() + ")");
  if (rasters.size() == 1) return root + "/" + rasters.front();
  // ALPSMLC30_N049E006_DSM.zip holds ALPSMLC30_N049E006_DSM.tif beside its
  // mask and quality files.
  std::string stem = Stem(BaseName(path));
  if (EndsWith(Lower(stem), ".hgt")) stem = Stem(stem);
  for (const std::string& r : rasters)
    if (Stem(BaseName(r)) == stem) return root + "/" + r;
  std::string names;
  for (const std::string& r : rasters) names += (names.empty() ? "" : ", ") + r;
  throw Error(path + ": the archive holds several rasters (" + names + "), none named after it");
}

void UseGdalRasters() {
  static GdalRasterOpener opener;
  InstallRasterOpener(&opener);
}

}  // namespace orolith
