// A read-only GDAL dataset whose one band is pulled from a row source as GDAL
// asks for it, so that formats GDAL writes only by copying a dataset get the
// window without its ever being held whole. Reads at full resolution go
// straight to the row source, past GDAL's block cache; others (resampled)
// go through the cache one row at a time.
#pragma once

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "conversion/gdal/RasterExport.h"

namespace orolith {

class RowSourceDataset final : public GDALDataset {
 public:
  // type: GDT_Int16 (samples as they are, no-data the window's code) or
  // GDT_Float32 (no-data samples become noData, the others their heights).
  RowSourceDataset(const RasterGeometry& geometry, const RasterRowSource& rows, GDALDataType type, double noData,
                   const OGRSpatialReference& crs);

  CPLErr GetGeoTransform(double* transform) override;
  const OGRSpatialReference* GetSpatialRef() const override { return &crs_; }

  // The message of the first failure of the row source, if any.
  const std::optional<std::string>& RowFailure() const { return rowFailure_; }

  // Rows first .. first + count - 1, each converted to bufferType and put at
  // lineSpace bytes from the one before, its samples pixelSpace apart,
  // starting at column x (width samples). CE_Failure, with the row source's
  // message recorded and raised as a GDAL error, when the source fails.
  CPLErr ReadRows(int x, int width, int first, int count, void* buffer, GDALDataType bufferType,
                  GSpacing pixelSpace, GSpacing lineSpace);

 private:
  friend class RowSourceBand;

  const RasterGeometry geometry_;
  const RasterRowSource& rows_;
  const GDALDataType type_;
  const double noData_;
  OGRSpatialReference crs_;
  std::mutex mutex_;  // the row source and the buffers, for readers on several threads
  std::vector<std::int16_t> samples_;
  std::vector<float> heights_;
  std::optional<std::string> rowFailure_;
};

}  // namespace orolith
