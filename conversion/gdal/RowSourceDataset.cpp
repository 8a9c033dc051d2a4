/*
 * Presents a row source to GDAL as a read-only dataset with a single band. The band's blocks are
 * one full-width row each. Block reads and full-size reads both go through ReadRows, which runs
 * under a mutex and uses shared buffers. For each row it fetches the whole row from the source,
 * maps no-data samples to noData_ for Float32 output, and copies the requested columns into the
 * caller's buffer. Reads at a different buffer size go through GDAL's base IRasterIO, which reads
 * through these blocks. After the row source fails once, every later read fails.
 */
#include "conversion/gdal/RowSourceDataset.h"

#include <algorithm>
#include <exception>

namespace orolith {

class RowSourceBand final : public GDALRasterBand {
 public:
  // Takes its size and type from the dataset, so the dataset's raster size must already be set
  // when this runs, as the constructor does before SetBand.
  explicit RowSourceBand(RowSourceDataset* dataset) : owner_(dataset) {
    poDS = dataset;
    nBand = 1;
    eDataType = dataset->type_;
    nRasterXSize = dataset->GetRasterXSize();
    nRasterYSize = dataset->GetRasterYSize();
    nBlockXSize = nRasterXSize;
    nBlockYSize = 1;
  }

  double GetNoDataValue(int* success) override {
    if (success) *success = TRUE;
    return owner_->noData_;
  }

 protected:
  // The block column is ignored, since each block is a whole row. For example, Int16 at 1000
  // columns gives a pixel space of 2 and a line space of 2000 bytes.
  CPLErr IReadBlock(int, int blockRow, void* data) override {
    const GSpacing size = GDALGetDataTypeSizeBytes(eDataType);
    return owner_->ReadRows(0, nRasterXSize, blockRow, 1, data, eDataType, size, size * nRasterXSize);
  }

  CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer, int bufferWidth,
                   int bufferHeight, GDALDataType bufferType, GSpacing pixelSpace, GSpacing lineSpace,
                   GDALRasterIOExtraArg* extra) override {
    // Only unscaled reads can skip the block cache, because ReadRows copies samples one for one.
    if (flag == GF_Read && width == bufferWidth && height == bufferHeight)
      return owner_->ReadRows(x, width, y, height, buffer, bufferType, pixelSpace, lineSpace);
    return GDALRasterBand::IRasterIO(flag, x, y, width, height, buffer, bufferWidth, bufferHeight, bufferType,
                                     pixelSpace, lineSpace, extra);
  }

 private:
  RowSourceDataset* const owner_;
};

RowSourceDataset::RowSourceDataset(const RasterGeometry& geometry, const RasterRowSource& rows, GDALDataType type,
                                   double noData, const OGRSpatialReference& crs)
    : geometry_(geometry), rows_(rows), type_(type), noData_(noData), crs_(crs) {
  nRasterXSize = geometry.Cols;
  nRasterYSize = geometry.Rows;
  eAccess = GA_ReadOnly;
  samples_.resize(static_cast<std::size_t>(geometry.Cols));
  if (type == GDT_Float32) heights_.resize(static_cast<std::size_t>(geometry.Cols));
  SetBand(1, new RowSourceBand(this));
}

CPLErr RowSourceDataset::GetGeoTransform(double* transform) {
  // Pixels are areas: the corner lies half a step north-west of the first
  // sample, so each pixel's centre is on its sample.
  transform[0] = geometry_.FirstLon - geometry_.StepLon / 2;
  transform[1] = geometry_.StepLon;
  transform[2] = 0;
  transform[3] = geometry_.FirstLat + geometry_.StepLat / 2;
  transform[4] = 0;
  // Negative, so that each row of pixels lies StepLat further south than the one before.
  transform[5] = -geometry_.StepLat;
  return CE_None;
}

CPLErr RowSourceDataset::ReadRows(int x, int width, int first, int count, void* buffer, GDALDataType bufferType,
                                  GSpacing pixelSpace, GSpacing lineSpace) {
  std::lock_guard lock(mutex_);
  // A failure is sticky: the row source is not asked again once it has failed.
  if (rowFailure_) return CE_Failure;
  auto* out = static_cast<GByte*>(buffer);
  const std::int16_t noDataCode = geometry_.NoData;
  const auto blank = static_cast<float>(noData_);
  for (int r = 0; r < count; ++r, out += lineSpace) {
    try {
      // The source always fills a full row of geometry_.Cols samples, so the x offset is applied
      // only when copying out.
      rows_(first + r, samples_.data());
    } catch (const std::exception& e) {
      rowFailure_ = e.what();
      CPLError(CE_Failure, CPLE_AppDefined, "%s", e.what());
      return CE_Failure;
    }
    if (type_ == GDT_Float32) {
      std::transform(samples_.begin(), samples_.end(), heights_.begin(), [&](std::int16_t s) {
        return s == noDataCode ? blank : static_cast<float>(s);
      });
      GDALCopyWords64(heights_.data() + x, GDT_Float32, sizeof(float), out, bufferType, static_cast<int>(pixelSpace),
                      width);
    } else {
      GDALCopyWords64(samples_.data() + x, GDT_Int16, sizeof(std::int16_t), out, bufferType,
                      static_cast<int>(pixelSpace), width);
    }
  }
  return CE_None;
}

}  // namespace orolith
