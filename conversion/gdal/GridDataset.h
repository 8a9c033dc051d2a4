// A read-only GDAL dataset whose one band is a conversion's grid, read from
// its grid reader a block of rows at a time as GDAL asks for rows: formats
// GDAL writes only by copying a dataset, and GDAL's warper, get the grid
// without its ever being held whole. Reads at full resolution go straight
// to the block, past GDAL's block cache; others (resampled) go through the
// cache one row at a time.
#pragma once

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "conversion/Grid.h"

namespace orolith {

// The coordinate system of grid: EPSG:4326 with longitude first for a
// geographic grid, else its own. Error when GDAL cannot build it.
OGRSpatialReference GridSpatialReference(const GridGeometry& grid);

// The geotransform that puts every pixel's centre on its node: the corner
// half a spacing north and west of the first node.
void GridGeoTransform(const GridGeometry& grid, double transform[6]);

class GridDataset final : public GDALDataset {
 public:
  // type: the band's type, GDT_Int16 (16-bit heights as they are, no-data
  // their code), GDT_Float32 (no-data heights become noData, the others
  // their values) or GDT_Byte (the same, rounded and held to 0..255).
  GridDataset(GridReader& grid, GDALDataType type, double noData);

  CPLErr GetGeoTransform(double* transform) override;
  const OGRSpatialReference* GetSpatialRef() const override { return &crs_; }

  // The message of the first failure to read the grid, if any.
  const std::optional<std::string>& ReadFailure() const { return readFailure_; }

  // Rows first .. first + count - 1, each converted to bufferType and put at
  // lineSpace bytes from the one before, its samples pixelSpace apart,
  // starting at column x (width samples). CE_Failure, with the reader's
  // message recorded and raised as a GDAL error, when the grid cannot be
  // read.
  CPLErr ReadRows(int x, int width, int first, int count, void* buffer, GDALDataType bufferType,
                  GSpacing pixelSpace, GSpacing lineSpace);

 private:
  friend class GridBand;
  // Row row of the grid, from the block that holds it: 16-bit heights as
  // they are for a 16-bit band, else 32-bit floats with noData for no data.
  const void* Row(std::int64_t row);
  GDALDataType RowType() const { return type_ == GDT_Int16 ? GDT_Int16 : GDT_Float32; }

  GridReader& grid_;
  const GDALDataType type_;
  const double noData_;
  OGRSpatialReference crs_;
  std::mutex mutex_;  // the reader and the buffers, for readers on several threads
  HeightBlock block_;
  std::int64_t blockFirst_ = -1;
  std::int64_t blockRows_ = 0;
  std::vector<std::int16_t> int16Row_;
  std::vector<float> floatRow_;
  std::optional<std::string> readFailure_;
};

}  // namespace orolith
