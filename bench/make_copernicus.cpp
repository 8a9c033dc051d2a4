// orolith_make_copernicus PARENT: writes, unless they are there already,
//  - PARENT/COP4: four full-size tiles in Copernicus's GLO-30 layout around
//    50 N 7 E (N49E006, N49E007: 3600 x 3600 samples; N50E006, N50E007:
//    3600 x 2400), cloud-optimised GeoTIFFs of Float32 heights with
//    decimals, DEFLATE with the floating-point predictor, 1024 x 1024 blocks
//    and overviews, the first sample's centre on the tile's north-west
//    corner, as the published tiles are;
//  - PARENT/COP1000: 1,000 tiles named as Copernicus names them (40 to 49 N,
//    0 to 99 E), each a GeoTIFF of its full layout whose blocks are left
//    unwritten (they read as 0), so that they take no room;
// and prints the two directories.
//
// orolith_make_copernicus --check WINDOW.tif PARENT/COP4: reads the window
// 49.5 to 50.5 N, 6.5 to 7.5 E written from COP4 back through GDAL and
// checks that every sample lies on the 1" lattice to 1e-9 degrees and holds
// the tile's own height south of 50 N and the nearest sample of the 1.5"
// tile north of it; prints what it found, exit status 1 on any miss.
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Name(int lat, int lon) {
  char name[64];
  std::snprintf(name, sizeof name, "Copernicus_DSM_COG_10_N%02d_00_E%03d_00_DEM.tif", lat, lon);
  return name;
}

int ColumnsAt(int lat) { return lat >= 50 ? 2400 : 3600; }

// Hills of a few hundred metres with centimetres on them, continuous
// across the tiles.
float Height(double lat, double lon) {
  const double hills = 350 + 180 * std::sin(lat * 37.0) * std::cos(lon * 23.0) + 60 * std::sin((lat + lon) * 211.0);
  return static_cast<float>(std::round((hills + 3 * std::sin(lat * 5003.0) * std::cos(lon * 4001.0)) * 100) / 100);
}

void SetLayout(GDALDataset& ds, int lat, int lon, int cols) {
  const double gt[6] = {lon - 0.5 / cols, 1.0 / cols, 0, lat + 1 + 0.5 / 3600, 0, -1.0 / 3600};
  ds.SetGeoTransform(const_cast<double*>(gt));
  OGRSpatialReference crs;
  crs.importFromEPSG(4326);
  ds.SetSpatialRef(&crs);
}

void WriteTile(const std::string& path, int lat, int lon) {
  const int cols = ColumnsAt(lat);
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDataset* src = mem->Create("", cols, 3600, 1, GDT_Float32, nullptr);
  SetLayout(*src, lat, lon, cols);
  std::vector<float> row(static_cast<std::size_t>(cols));
  for (int r = 0; r < 3600; ++r) {
    for (int c = 0; c < cols; ++c) row[static_cast<std::size_t>(c)] = Height(lat + 1 - r / 3600.0, lon + c / double(cols));
    if (src->GetRasterBand(1)->RasterIO(GF_Write, 0, r, cols, 1, row.data(), cols, 1, GDT_Float32, 0, 0) != CE_None)
      throw std::runtime_error("can not fill " + path);
  }
  CPLStringList options;
  options.AddString("BLOCKSIZE=1024");
  options.AddString("COMPRESS=DEFLATE");
  options.AddString("PREDICTOR=YES");
  options.AddString("NUM_THREADS=ALL_CPUS");
  const std::string partial = path + ".partial";
  GDALDataset* out = GetGDALDriverManager()->GetDriverByName("COG")->CreateCopy(partial.c_str(), src, FALSE,
                                                                                options.List(), nullptr, nullptr);
  GDALClose(src);
  if (!out) throw std::runtime_error("can not write " + path);
  GDALClose(out);
  fs::rename(partial, path);
}

void WriteSparseTile(const std::string& path, int lat, int lon) {
  CPLStringList options;
  options.AddString("TILED=YES");
  options.AddString("BLOCKXSIZE=1024");
  options.AddString("BLOCKYSIZE=1024");
  options.AddString("COMPRESS=DEFLATE");
  options.AddString("SPARSE_OK=TRUE");
  const int cols = ColumnsAt(lat);
  GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), cols, 3600, 1, GDT_Float32,
                                                                             options.List());
  if (!ds) throw std::runtime_error("can not write " + path);
  SetLayout(*ds, lat, lon, cols);
  GDALClose(ds);
}

struct Tile {
  std::vector<float> heights;
  int cols = 0;
};

Tile ReadTile(const std::string& path) {
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
  if (!ds) throw std::runtime_error("can not open " + path);
  Tile t;
  t.cols = ds->GetRasterXSize();
  t.heights.resize(static_cast<std::size_t>(t.cols) * 3600);
  if (ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, t.cols, 3600, t.heights.data(), t.cols, 3600, GDT_Float32, 0, 0) !=
      CE_None)
    throw std::runtime_error("can not read " + path);
  GDALClose(ds);
  return t;
}

int Check(const std::string& window, const std::string& four) {
  GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(window.c_str(), GA_ReadOnly));
  if (!ds) throw std::runtime_error("can not open " + window);
  double gt[6];
  ds->GetGeoTransform(gt);
  const int cols = ds->GetRasterXSize(), rows = ds->GetRasterYSize();
  std::vector<float> z(static_cast<std::size_t>(cols) * rows);
  if (ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, z.data(), cols, rows, GDT_Float32, 0, 0) != CE_None)
    throw std::runtime_error("can not read " + window);
  GDALClose(ds);
  Tile tiles[2][2];
  for (int lat : {49, 50})
    for (int lon : {6, 7}) tiles[lat - 49][lon - 6] = ReadTile(four + "/" + Name(lat, lon));
  long misplaced = 0, wrong = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      // Where GDAL puts the sample, and the whole arc second it must be.
      const double lat = gt[3] + (i + 0.5) * gt[5], lon = gt[0] + (j + 0.5) * gt[1];
      const double latSeconds = std::round(lat * 3600), lonSeconds = std::round(lon * 3600);
      if (std::fabs(lat - latSeconds / 3600) > 1e-9 || std::fabs(lon - lonSeconds / 3600) > 1e-9) ++misplaced;
      // A tile's first row lies on its northern degree.
      const int tileLat = latSeconds > 50 * 3600 ? 50 : 49;
      const int tileLon = static_cast<int>(std::floor(lonSeconds / 3600));
      const Tile& t = tiles[tileLat - 49][tileLon - 6];
      const long r = std::lround((tileLat + 1) * 3600 - latSeconds);
      const double at = (lonSeconds - tileLon * 3600) / 3600 * t.cols;  // in the tile's columns
      const long c = std::min<long>(static_cast<long>(std::floor(at + 0.5)), t.cols - 1);
      if (z[static_cast<std::size_t>(i) * cols + j] != t.heights[static_cast<std::size_t>(r) * t.cols + c]) ++wrong;
    }
  std::printf("%s: %d x %d samples, first at %.12f N %.12f E; %ld off the 1\" lattice by more than 1e-9 deg, %ld "
              "not the tile's own or nearest height\n",
              window.c_str(), cols, rows, gt[3] + gt[5] / 2, gt[0] + gt[1] / 2, misplaced, wrong);
  return misplaced == 0 && wrong == 0 && rows == 3600 && cols == 3600 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") {
    GDALAllRegister();
    try {
      return Check(argv[2], argv[3]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PARENT\n", argv[0]);
    return 2;
  }
  try {
    GDALAllRegister();
    const std::string parent = argv[1];
    const std::string four = parent + "/COP4", thousand = parent + "/COP1000";
    fs::create_directories(four);
    for (int lat : {49, 50})
      for (int lon : {6, 7}) {
        const std::string path = four + "/" + Name(lat, lon);
        if (!fs::exists(path)) WriteTile(path, lat, lon);
      }
    fs::create_directories(thousand);
    for (int lat = 40; lat < 50; ++lat)
      for (int lon = 0; lon < 100; ++lon) {
        const std::string path = thousand + "/" + Name(lat, lon);
        if (!fs::exists(path)) WriteSparseTile(path, lat, lon);
      }
    std::printf("%s\n%s\n", four.c_str(), thousand.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
