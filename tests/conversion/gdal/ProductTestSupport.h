// What the product tests share: GDAL's datasets opened and read whole, GDAL's
// utilities (gdaldem, gdalwarp, gdal_translate) run through its library, a
// grid reader over a raster GDAL made, and a product written as the window
// writes it.
#pragma once

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/gdal/ProductOutput.h"
#include "sources/TileHeader.h"

namespace orolith::test {

inline const std::string kLux = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
inline const std::string kLuxDem = kLux + "/LUX30.dem";

using Dataset = std::unique_ptr<GDALDataset, void (*)(GDALDataset*)>;

inline Dataset Own(GDALDatasetH d) {
  return Dataset(GDALDataset::FromHandle(d), [](GDALDataset* p) { GDALClose(p); });
}

inline Dataset Open(const std::string& path, unsigned flags = GDAL_OF_RASTER) {
  GDALAllRegister();
  return Own(GDALOpenEx(path.c_str(), flags | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// The words of a utility's command line.
class Words {
 public:
  Words(std::initializer_list<std::string> words) : words_(words) {}
  Words& Add(const std::string& word) {
    words_.push_back(word);
    return *this;
  }
  char** List() {
    list_.clear();
    for (std::string& w : words_) list_.push_back(w.data());
    list_.push_back(nullptr);
    return list_.data();
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> list_;
};

// gdal_translate, gdalwarp and gdaldem of source into out, as their tools.
inline Dataset Translate(const std::string& out, GDALDataset& source, Words words) {
  GDALTranslateOptions* o = GDALTranslateOptionsNew(words.List(), nullptr);
  Dataset d = Own(GDALTranslate(out.c_str(), GDALDataset::ToHandle(&source), o, nullptr));
  GDALTranslateOptionsFree(o);
  return d;
}

inline Dataset Warp(const std::string& out, GDALDataset& source, Words words) {
  GDALWarpAppOptions* o = GDALWarpAppOptionsNew(words.List(), nullptr);
  GDALDatasetH in = GDALDataset::ToHandle(&source);
  Dataset d = Own(GDALWarp(out.c_str(), nullptr, 1, &in, o, nullptr));
  GDALWarpAppOptionsFree(o);
  return d;
}

inline Dataset Dem(const std::string& out, GDALDataset& source, const char* mode, Words words) {
  GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(words.List(), nullptr);
  Dataset d = Own(GDALDEMProcessing(out.c_str(), GDALDataset::ToHandle(&source), mode, nullptr, o, nullptr));
  GDALDEMProcessingOptionsFree(o);
  return d;
}

// A band read whole: its values, row after row, with NaN for no data.
struct Raster {
  int cols = 0, rows = 0;
  double transform[6] = {};
  std::vector<double> values;
  double At(int r, int c) const { return values[static_cast<std::size_t>(r) * cols + c]; }
};

inline Raster ReadRaster(GDALDataset& d, int band = 1) {
  Raster r;
  r.cols = d.GetRasterXSize();
  r.rows = d.GetRasterYSize();
  d.GetGeoTransform(r.transform);
  r.values.resize(static_cast<std::size_t>(r.cols) * r.rows);
  GDALRasterBand* b = d.GetRasterBand(band);
  EXPECT_EQ(b->RasterIO(GF_Read, 0, 0, r.cols, r.rows, r.values.data(), r.cols, r.rows, GDT_Float64, 0, 0), CE_None);
  int has = 0;
  const double noData = b->GetNoDataValue(&has);
  if (has)
    for (double& v : r.values)
      if (v == noData) v = NAN;
  return r;
}

// A raster GDAL made, read as a conversion's grid: 32-bit floats, NaN for
// no data, every node at its pixel's centre.
class DatasetGrid : public GridReader {
 public:
  explicit DatasetGrid(GDALDataset& d) : d_(d) {
    double t[6];
    d.GetGeoTransform(t);
    geometry_.Cols = {t[0] + t[1] / 2, t[1], 1, 1, d.GetRasterXSize()};
    geometry_.Rows = {t[3] + t[5] / 2, t[5], 1, 1, d.GetRasterYSize()};
    geometry_.Type = HeightType::Float32;
    geometry_.NoData = NAN;
    char* wkt = nullptr;
    d.GetSpatialRef()->exportToWkt(&wkt);
    geometry_.Crs = wkt;
    CPLFree(wkt);
  }
  const GridGeometry& Geometry() const override { return geometry_; }
  void Read(RowSpan rows, HeightBlock& out) override {
    const int cols = d_.GetRasterXSize();
    out.Resize(HeightType::Float32, rows.Count, cols);
    GDALRasterBand* band = d_.GetRasterBand(1);
    int has = 0;
    const double noData = band->GetNoDataValue(&has);
    for (std::int64_t r = 0; r < rows.Count; ++r) {
      float* row = out.Float32Row(r);
      const std::int64_t at = rows.First + r;
      if (at < 0 || at >= d_.GetRasterYSize()) {
        std::fill(row, row + cols, NAN);
        continue;
      }
      ASSERT_EQ(band->RasterIO(GF_Read, 0, static_cast<int>(at), cols, 1, row, cols, 1, GDT_Float32, 0, 0), CE_None);
      if (has)
        for (int c = 0; c < cols; ++c)
          if (row[c] == static_cast<float>(noData)) row[c] = NAN;
    }
  }

 private:
  GDALDataset& d_;
  GridGeometry geometry_;
};

inline ProductRequest Request(ProductKind kind, const ProductParameters& parameters, const std::string& out) {
  return {kind, parameters, out, {}, {}};
}

// The product of grid written by the product's own stages and sink, as a
// conversion runs them.
inline void WriteProduct(const ProductRequest& request, GridReader& grid) {
  ProductConversion p = MakeProductConversion(request);
  std::vector<std::unique_ptr<Stage>> stages;
  GridReader* last = &grid;
  for (const StageMaker& make : p.Stages) {
    stages.push_back(make(*last));
    last = stages.back().get();
  }
  const std::atomic<bool> stop{false};
  ConversionProgress progress(nullptr, stop);
  p.Output->Write(*last, progress);
}

// The product of the window of LUX30 with edges, through the whole pipeline.
inline ConversionOutcome WriteLuxProduct(const ProductRequest& request, const Edges<float>& edges,
                                         const std::atomic<bool>& stop) {
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(kLux), h);
  ProductConversion p = MakeProductConversion(request);
  return RunConversion({TileSet::SingleTile(h, TileSamplePath(kLux)), edges, std::nullopt, std::move(p.Stages)},
                       *p.Output, nullptr, stop);
}

}  // namespace orolith::test
