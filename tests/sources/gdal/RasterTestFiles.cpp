#include "tests/sources/gdal/RasterTestFiles.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <stdexcept>

namespace orolith::test {

void WriteRaster(const std::string& path, const RasterSpec& spec, const std::function<double(int, int)>& height) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  CPLStringList options;
  for (const std::string& o : spec.Options) options.AddString(o.c_str());
  if (spec.PixelIsPoint) options.SetNameValue("GEOTIFF_VERSION", "1.1");
  const GDALDataType type = GDALGetDataTypeByName(spec.Type.c_str());
  GDALDataset* ds = driver->Create(path.c_str(), spec.Cols, spec.Rows, spec.Bands, type, options.List());
  if (!ds) throw std::runtime_error("GDAL could not create " + path);
  if (spec.PixelIsPoint) ds->SetMetadataItem(GDALMD_AREA_OR_POINT, GDALMD_AOP_POINT);
  std::array<double, 6> gt{spec.West - spec.StepLon / 2, spec.StepLon, 0, spec.North + spec.StepLat / 2, 0,
                           -spec.StepLat};
  if (spec.Transform) gt = *spec.Transform;
  ds->SetGeoTransform(gt.data());
  if (!spec.Crs.empty()) {
    OGRSpatialReference crs;
    crs.SetFromUserInput(spec.Crs.c_str());
    ds->SetSpatialRef(&crs);
  }
  std::vector<double> values(static_cast<std::size_t>(spec.Rows) * spec.Cols);
  for (int r = 0; r < spec.Rows; ++r)
    for (int c = 0; c < spec.Cols; ++c) values[static_cast<std::size_t>(r) * spec.Cols + c] = height(r, c);
  for (int b = 1; b <= spec.Bands; ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    if (spec.NoData) band->SetNoDataValue(*spec.NoData);
    if (band->RasterIO(GF_Write, 0, 0, spec.Cols, spec.Rows, values.data(), spec.Cols, spec.Rows, GDT_Float64, 0, 0,
                       nullptr) != CE_None)
      throw std::runtime_error("GDAL could not write " + path);
  }
  GDALClose(ds);
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  VSIUnlink(path.c_str());
  for (const auto& [name, bytes] : members) {
    VSILFILE* f = VSIFOpenL(("/vsizip/" + path + "/" + name).c_str(), "wb");
    if (!f || VSIFWriteL(bytes.data(), 1, bytes.size(), f) != bytes.size() || VSIFCloseL(f) != 0)
      throw std::runtime_error("GDAL could not write " + name + " into " + path);
  }
}

}  // namespace orolith::test
