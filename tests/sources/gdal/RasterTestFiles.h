// Small raster files made with GDAL for the tests: GeoTIFFs of any layout,
// coordinate system and sample type, and zip archives of files.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orolith::test {

struct TestRaster {
  // rows x cols samples, the first sample's centre at (north, west), the
  // others stepLat and stepLon degrees apart; Float32 on EPSG:4326.
  explicit TestRaster(int rows = 4, int cols = 4, double north = 10, double west = 5, double stepLat = 0.25,
                      double stepLon = 0.25)
      : Rows(rows), Cols(cols), North(north), West(west), StepLat(stepLat), StepLon(stepLon) {}
  TestRaster& WithType(std::string type) { Type = std::move(type); return *this; }
  TestRaster& WithCrs(std::string crs) { Crs = std::move(crs); return *this; }
  TestRaster& WithNoData(double value) { NoData = value; return *this; }
  TestRaster& AsPoints() { PixelIsPoint = true; return *this; }
  TestRaster& WithBands(int bands) { Bands = bands; return *this; }
  TestRaster& WithTransform(const std::array<double, 6>& t) { Transform = t; return *this; }
  TestRaster& WithOptions(std::vector<std::string> options) { Options = std::move(options); return *this; }

  int Rows, Cols;
  double North, West, StepLat, StepLon;
  // GDAL's name of the sample type: Float32, Int16, Float64, ...
  std::string Type = "Float32";
  std::string Crs = "EPSG:4326";  // empty: none
  std::optional<double> NoData;
  bool PixelIsPoint = false;
  int Bands = 1;
  // A geotransform of its own (rotated, south-up), instead of the above.
  std::optional<std::array<double, 6>> Transform;
  std::vector<std::string> Options;  // creation options
};

// Writes a GeoTIFF at path, heights height(row, column), both 0-based.
void WriteRaster(const std::string& path, const TestRaster& layout, const std::function<double(int, int)>& height);

// Writes a zip archive at path holding each (name, bytes).
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace orolith::test
