// GDAL's own readers and tools, run through its library, as the peer the
// conversions' files are checked against.
#pragma once

#include <gtest/gtest.h>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>

#include <cmath>
#include <string>
#include <vector>

namespace orolith::test {

// A raster as GDAL reads it: its size, geotransform and first band's values
// row after row, north to south.
struct Raster {
  int Width = 0;
  int Height = 0;
  double Gt[6] = {};
  std::vector<double> Values;
  double NoData = std::nan("");
  GDALDataType Type = GDT_Unknown;

  double At(int row, int col) const { return Values[static_cast<std::size_t>(row) * Width + col]; }
  bool IsNoData(int row, int col) const { return At(row, col) == NoData || std::isnan(At(row, col)); }
};

inline Raster ReadRaster(const std::string& path) {
  GDALAllRegister();
  Raster r;
  GDALDatasetUniquePtr d(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!d) {
    ADD_FAILURE() << "GDAL can not read " << path;
    return r;
  }
  r.Width = d->GetRasterXSize();
  r.Height = d->GetRasterYSize();
  d->GetGeoTransform(r.Gt);
  GDALRasterBand* band = d->GetRasterBand(1);
  r.Type = band->GetRasterDataType();
  int has = 0;
  const double noData = band->GetNoDataValue(&has);
  if (has) r.NoData = noData;
  r.Values.resize(static_cast<std::size_t>(r.Width) * r.Height);
  if (band->RasterIO(GF_Read, 0, 0, r.Width, r.Height, r.Values.data(), r.Width, r.Height, GDT_Float64, 0, 0) !=
      CE_None)
    ADD_FAILURE() << "GDAL can not read the heights of " << path;
  return r;
}

// gdalwarp's run with args (its command line without the file names) of
// source into out, read back.
inline Raster Warp(const std::string& source, const std::vector<std::string>& args, const std::string& out) {
  GDALAllRegister();
  CPLStringList argv;
  for (const std::string& a : args) argv.AddString(a.c_str());
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.List(), nullptr);
  GDALDatasetH in = GDALOpen(source.c_str(), GA_ReadOnly);
  int usageError = 0;
  GDALDatasetH written = in ? GDALWarp(out.c_str(), nullptr, 1, &in, options, &usageError) : nullptr;
  GDALWarpAppOptionsFree(options);
  if (written) GDALClose(written);
  if (in) GDALClose(in);
  if (!written) {
    ADD_FAILURE() << "gdalwarp failed on " << source << ": " << CPLGetLastErrorMsg();
    return {};
  }
  return ReadRaster(out);
}

// ogr2ogr's run with args (without the file names) of source into out.
inline void VectorTranslate(const std::string& source, const std::vector<std::string>& args, const std::string& out) {
  GDALAllRegister();
  CPLStringList argv;
  for (const std::string& a : args) argv.AddString(a.c_str());
  GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(argv.List(), nullptr);
  GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  int usageError = 0;
  GDALDatasetH written = in ? GDALVectorTranslate(out.c_str(), nullptr, 1, &in, options, &usageError) : nullptr;
  GDALVectorTranslateOptionsFree(options);
  if (!written) ADD_FAILURE() << "ogr2ogr failed on " << source << ": " << CPLGetLastErrorMsg();
  if (written) GDALClose(written);
  if (in) GDALClose(in);
}

}  // namespace orolith::test
