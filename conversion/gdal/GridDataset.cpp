#include "conversion/gdal/GridDataset.h"

#include <cpl_string.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "conversion/Sink.h"
#include "platform/Errors.h"

namespace orolith {

class GridBand final : public GDALRasterBand {
 public:
  explicit GridBand(GridDataset* dataset) : owner_(dataset) {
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
  CPLErr IReadBlock(int, int blockRow, void* data) override {
    const GSpacing size = GDALGetDataTypeSizeBytes(eDataType);
    return owner_->ReadRows(0, nRasterXSize, blockRow, 1, data, eDataType, size, size * nRasterXSize);
  }

  CPLErr IRasterIO(GDALRWFlag flag, int x, int y, int width, int height, void* buffer, int bufferWidth,
                   int bufferHeight, GDALDataType bufferType, GSpacing pixelSpace, GSpacing lineSpace,
                   GDALRasterIOExtraArg* extra) override {
    if (flag == GF_Read && width == bufferWidth && height == bufferHeight)
      return owner_->ReadRows(x, width, y, height, buffer, bufferType, pixelSpace, lineSpace);
    return GDALRasterBand::IRasterIO(flag, x, y, width, height, buffer, bufferWidth, bufferHeight, bufferType,
                                     pixelSpace, lineSpace, extra);
  }

 private:
  GridDataset* const owner_;
};

namespace {

// A system read from WKT knows its parts by name only, and GDAL looks each
// up in PROJ's database whenever it writes the system out (into every
// GeoTIFF, a few milliseconds each time). Where the text is exactly the
// database's system of its code, that system, read by the code, says the
// same with nothing to look up.
void TakeFromDatabase(OGRSpatialReference& crs) {
  const char* authority = crs.GetAuthorityName(nullptr);
  const char* code = crs.GetAuthorityCode(nullptr);
  if (!authority || !code || !EQUAL(authority, "EPSG")) return;
  char* end = nullptr;
  const long number = std::strtol(code, &end, 10);
  if (end == code || *end != '\0' || number <= 0 || number > INT_MAX) return;
  OGRSpatialReference byCode;
  if (byCode.importFromEPSG(static_cast<int>(number)) != OGRERR_NONE) return;
  const char* name = crs.GetName();
  const char* codeName = byCode.GetName();
  if (!name || !codeName || std::strcmp(name, codeName) != 0 || !byCode.IsSame(&crs)) return;
  crs = byCode;
}

}  // namespace

OGRSpatialReference GridSpatialReference(const GridGeometry& grid) {
  OGRSpatialReference crs;
  const OGRErr made = grid.Geographic() ? crs.importFromEPSG(4326) : crs.SetFromUserInput(grid.Crs.c_str());
  if (made != OGRERR_NONE)
    throw Error(grid.Geographic() ? std::string("GDAL does not know EPSG:4326")
                                  : "GDAL can not build the coordinate system " + grid.Crs);
  if (!grid.Geographic()) TakeFromDatabase(crs);
  crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return crs;
}

void GridGeoTransform(const GridGeometry& grid, double transform[6]) {
  // Pixels are areas: the corner lies half a spacing north-west of the
  // first node, so each pixel's centre is on its node.
  const double firstX = grid.Cols.At(0), stepX = grid.Cols.Spacing();
  const double firstY = grid.Rows.At(0), stepY = -grid.Rows.Spacing();
  transform[0] = firstX - stepX / 2;
  transform[1] = stepX;
  transform[2] = 0;
  transform[3] = firstY + stepY / 2;
  transform[4] = 0;
  transform[5] = -stepY;
}

GridDataset::GridDataset(GridReader& grid, GDALDataType type, double noData)
    : grid_(grid), type_(type), noData_(noData), crs_(GridSpatialReference(grid.Geometry())) {
  const GridGeometry& g = grid.Geometry();
  nRasterXSize = static_cast<int>(g.ColCount());
  nRasterYSize = static_cast<int>(g.RowCount());
  eAccess = GA_ReadOnly;
  blockRows_ = BlockRows(g);
  if (type != GDT_Int16) floatRow_.resize(static_cast<std::size_t>(nRasterXSize));
  SetBand(1, new GridBand(this));
}

CPLErr GridDataset::GetGeoTransform(double* transform) {
  GridGeoTransform(grid_.Geometry(), transform);
  return CE_None;
}

const void* GridDataset::Row(std::int64_t row) {
  // GDAL asks for the rows mostly in order, so they are read a block at a
  // time: one read per block however many tiles lie under a row.
  if (row < blockFirst_ || row >= blockFirst_ + block_.Rows()) {
    blockFirst_ = -1;  // until the read has succeeded
    const std::int64_t count = std::min<std::int64_t>(blockRows_, nRasterYSize - row);
    grid_.Read({row, count}, block_);
    blockFirst_ = row;
  }
  const std::int64_t r = row - blockFirst_;
  if (block_.Type() == HeightType::Int16) {
    const std::int16_t* samples = block_.Int16Row(r);
    if (type_ == GDT_Int16) return samples;
    const std::int16_t code = block_.NoDataCode();
    const auto blank = static_cast<float>(noData_);
    std::transform(samples, samples + nRasterXSize, floatRow_.begin(),
                   [&](std::int16_t s) { return s == code ? blank : static_cast<float>(s); });
    return floatRow_.data();
  }
  const float* heights = block_.Float32Row(r);
  if (std::isnan(noData_)) return heights;
  const auto value = static_cast<float>(noData_);
  std::transform(heights, heights + nRasterXSize, floatRow_.begin(),
                 [&](float z) { return std::isnan(z) ? value : z; });
  return floatRow_.data();
}

CPLErr GridDataset::ReadRows(int x, int width, int first, int count, void* buffer, GDALDataType bufferType,
                             GSpacing pixelSpace, GSpacing lineSpace) {
  std::lock_guard lock(mutex_);
  if (readFailure_) return CE_Failure;
  auto* out = static_cast<GByte*>(buffer);
  const GDALDataType rowType = RowType();
  const int size = GDALGetDataTypeSizeBytes(rowType);
  for (int r = 0; r < count; ++r, out += lineSpace) {
    const void* row = nullptr;
    try {
      row = Row(first + r);
    } catch (const std::exception& e) {
      readFailure_ = e.what();
      CPLError(CE_Failure, CPLE_AppDefined, "%s", e.what());
      return CE_Failure;
    }
    GDALCopyWords64(static_cast<const GByte*>(row) + static_cast<std::size_t>(x) * size, rowType, size, out,
                    bufferType, static_cast<int>(pixelSpace), width);
  }
  return CE_None;
}

}  // namespace orolith
