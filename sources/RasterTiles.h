// Tiles read through a raster library: GeoTIFF (Copernicus and ALOS tiles,
// cloud-optimised or not), netCDF, zipped SRTM and the other formats GDAL
// opens. This library knows them by their names and by the interface below
// only; a build that links GDAL installs an opener (sources/gdal), and one
// that does not refuses such tiles with a message that says so. Tools built
// without GDAL look at the names first (SourceNeedsRasters) and hand such a
// command line to their GDAL build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/HeightBlock.h"
#include "sources/TileHeader.h"

namespace orolith {

// What a raster tile is: its samples as a tile's header gives them (counts,
// the north-west sample's centre, the steps, rows north to south), the type
// its heights are read as and its own no-data value.
struct RasterLayout {
  DemTileHeader Header;  // BrackCode: the no-data value of 16-bit heights, else unused
  HeightType Type = HeightType::Float32;
  std::optional<double> NoData;
  // The file names no coordinate system: it is taken as latitude and
  // longitude on WGS 84.
  bool WithoutCrs = false;
};

// One raster file, open.
class RasterFile {
 public:
  virtual ~RasterFile() = default;
  virtual const RasterLayout& Layout() const = 0;
  // The size of the blocks the file is stored in: a read of whole blocks
  // decodes nothing twice.
  virtual std::int64_t BlockRows() const = 0;
  virtual std::int64_t BlockCols() const = 0;
  // Rows row0 .. row0 + rows - 1 and columns col0 .. col0 + cols - 1 (all
  // within the file) into out, rows x cols heights of Layout().Type row
  // after row, as the file holds them (its no-data value included). A
  // failure raises an Error naming the file.
  virtual void Read(std::int64_t row0, std::int64_t rows, std::int64_t col0, std::int64_t cols, void* out) = 0;
};

// Opens raster files; one is installed by each program that links GDAL.
class RasterOpener {
 public:
  virtual ~RasterOpener() = default;
  // The file at path (a .zip: the raster inside it, read in place). Raises
  // an Error naming the file and what it is when it cannot be read as a
  // tile: not a raster, several bands, not north-up, not on WGS 84
  // latitude and longitude.
  virtual std::unique_ptr<RasterFile> Open(const std::string& path) = 0;
};

// The opener the sources use from now on (not owned; null removes it).
void InstallRasterOpener(RasterOpener* opener);
bool RasterFilesReadable();
// Opens path with the installed opener; without one, an Error naming the
// file that says this program does not read such files.
std::unique_ptr<RasterFile> OpenRasterFile(const std::string& path);

// The extensions of the files a tile set takes as raster tiles, with their
// dots: .tif, .tiff, .zip, .nc, .asc, .img, .dt0, .dt1, .dt2.
const std::vector<std::string>& RasterTileExtensions();
// A file name ending in one of them, in any case.
bool IsRasterTileName(std::string_view fileName);
// The kinds of files a tile set is made of, for messages; and of the files
// among them that are tiles on their own (an archive may hold).
std::string TileKindsText();
std::string FileTileKindsText();

// Whether loading path (a file, a tile's or a set's directory) reads raster
// tiles, told from names only: a file other than an SRTM .hgt or a tile's
// header or samples, or a directory holding raster tiles.
bool SourceNeedsRasters(const std::string& path);

// A Copernicus DEM tile as published: Copernicus_DSM_COG_10_N49_00_E006_00_DEM.tif
// (GLO-30, 1 arc second) or ..._COG_30_... (GLO-90, 3 arc seconds), named
// after its south-west corner. Rows are 1 or 3 arc seconds apart; columns
// as far apart in latitudes up to 50 degrees and 1.5, 2, 3, 5 and 10 times
// that from 50, 60, 70, 80 and 85 degrees on. The first sample's centre is
// the north-west corner itself.
struct CopernicusName {
  int Lat = 0;  // -90 .. 89
  int Lon = 0;  // -180 .. 179
  int ArcSeconds = 1;
};
std::optional<CopernicusName> ParseCopernicusName(std::string_view fileName);
// The tile's samples as its name gives them; no-data unused (Float32).
DemTileHeader CopernicusHeader(const CopernicusName& name);

// Refuses a file whose layout is not the one expected of it (its name's,
// or what it was when the set was loaded), naming the file and both.
void RequireLayout(const std::string& path, const DemTileHeader& expected, const DemTileHeader& found);

}  // namespace orolith
