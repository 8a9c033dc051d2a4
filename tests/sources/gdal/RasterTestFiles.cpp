/*
 * Writes small test files through GDAL: GeoTIFFs through the GTiff driver from a TestRaster layout
 * and a height function, and zip archives through GDAL's /vsizip/ file system. WriteRaster derives
 * a north-up geotransform from the first sample's centre unless the layout carries its own, then
 * writes the same heights to every band.
 */
#include "tests/sources/gdal/RasterTestFiles.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <stdexcept>

namespace orolith::test {

void WriteRaster(const std::string& path, const TestRaster& layout, const std::function<double(int, int)>& height) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  CPLStringList options;
  for (const std::string& o : layout.Options) options.AddString(o.c_str());
  if (layout.PixelIsPoint) options.SetNameValue("GEOTIFF_VERSION", "1.1");
  const GDALDataType type = GDALGetDataTypeByName(layout.Type.c_str());
  GDALDataset* ds = driver->Create(path.c_str(), layout.Cols, layout.Rows, layout.Bands, type, options.List());
  if (!ds) throw std::runtime_error("GDAL could not create " + path);
  if (layout.PixelIsPoint) ds->SetMetadataItem(GDALMD_AREA_OR_POINT, GDALMD_AOP_POINT);
  // The origin is the outer corner, half a step west and north of the first sample's centre, and
  // the negative pixel height makes rows run south. With the defaults (north 10, west 5, steps
  // 0.25) the corner is 4.875, 10.125.
  std::array<double, 6> gt{layout.West - layout.StepLon / 2, layout.StepLon, 0, layout.North + layout.StepLat / 2, 0,
                           -layout.StepLat};
  // A layout's own transform replaces the derived one entirely, so North, West and the steps then
  // play no part in the file's position.
  if (layout.Transform) gt = *layout.Transform;
  ds->SetGeoTransform(gt.data());
  if (!layout.Crs.empty()) {
    OGRSpatialReference crs;
    crs.SetFromUserInput(layout.Crs.c_str());
    ds->SetSpatialRef(&crs);
  }
  // Row-major buffer indexed r * Cols + c, sized in std::size_t; with 5 columns, sample (1, 2)
  // sits at index 7.
  std::vector<double> values(static_cast<std::size_t>(layout.Rows) * layout.Cols);
  for (int r = 0; r < layout.Rows; ++r)
    for (int c = 0; c < layout.Cols; ++c) values[static_cast<std::size_t>(r) * layout.Cols + c] = height(r, c);
  for (int b = 1; b <= layout.Bands; ++b) {
    GDALRasterBand* band = ds->GetRasterBand(b);
    if (layout.NoData) band->SetNoDataValue(*layout.NoData);
    // The buffer is handed over as Float64 and GDAL converts it to the band's sample type; every
    // band receives the same values.
    if (band->RasterIO(GF_Write, 0, 0, layout.Cols, layout.Rows, values.data(), layout.Cols, layout.Rows, GDT_Float64,
                       0, 0, nullptr) != CE_None)
      throw std::runtime_error("GDAL could not write " + path);
  }
  GDALClose(ds);
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  // The old archive is deleted first, so the first member written starts a new archive rather than
  // adding to an earlier one.
  VSIUnlink(path.c_str());
  for (const auto& [name, bytes] : members) {
    VSILFILE* f = VSIFOpenL(("/vsizip/" + path + "/" + name).c_str(), "wb");
    // A member counts as written only when it opened, every byte went out and the close succeeded.
    if (!f || VSIFWriteL(bytes.data(), 1, bytes.size(), f) != bytes.size() || VSIFCloseL(f) != 0)
      throw std::runtime_error("GDAL could not write " + name + " into " + path);
  }
}

}  // namespace orolith::test
