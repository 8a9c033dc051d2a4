// orolith-convert's command line, read once into one record: the edges or
// the window around a point, what to write (text, Surfer 6 grid, raster,
// preview, the list of formats) and how. Both builds of the tool read it with
// the same function (ConvertFront.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Coordinates.h"
#include "sources/TileSet.h"
#include "tools/ProductArguments.h"
#include "tools/ToolSupport.h"

namespace orolith::tools {

extern const char kConvertProgram[];
extern const char kConvertUsage[];

struct ConvertOptions : ToolFlags {
  // The edges as typed, read with "." (bounded once the tile is loaded).
  std::optional<float> north, south, west, east;
  // --around: the point and the size of the window around it.
  std::optional<std::pair<Extended, Extended>> around;
  std::optional<WindowSize> aroundSize;
  std::optional<std::string> textFile, gridFile, rasterFile, previewFile;
  std::optional<std::string> format;  // as given; the driver's own name once read
  std::vector<std::string> creationOptions;
  bool listFormats = false;
  std::int32_t previewSize = 1024;
  bool previewSizeGiven = false;
  // Scripts want every sample; the window's input boxes start at 1.
  std::int32_t rowStep = 0;
  std::int32_t colStep = 0;
  bool stepGiven = false;
  // --t-srs, --spacing: a target grid, which only the full build makes
  // (GDAL's warper); --header, the text's first line.
  std::optional<std::string> targetCrs;
  std::optional<double> spacing;
  bool columnHeader = false;
  // --resampling: how heights between samples are taken, where a set reads
  // its coarser tiles onto its finest lattice and where the window goes on
  // a target grid (each has its default where none is given).
  std::optional<Resampling> resampling;
  // Whether samples no tile of a set covers are sea level.
  bool seaLevel = false;
  std::string tileDir;  // or a set's directory, or a raster file
  // --outline FILE [--layer NAME] [--all-touched] and --heights-from,
  // --heights-to: as given, read by the full build (FullBuild::Shape).
  std::optional<std::string> outlineFile, outlineLayer;
  bool allTouched = false;
  std::optional<std::string> heightsFrom, heightsTo;
  ProductArguments product;  // --product KIND OUT and its parameters
};

// GDAL's name of the format --raster writes, from --format or the file's
// extension; UsageError when there is none.
using FormatResolver = std::string (*)(const std::string& file, const std::optional<std::string>& format);

// The command line after the program's name; UsageError when it cannot be
// read. resolve (null: the format is left as given) names the format of
// --raster, last, once everything else on the line has been read.
ConvertOptions ParseConvertArguments(const std::vector<std::string>& args, FormatResolver resolve);

// Whether the options ask for what only the full build does: a raster
// format, the list of them, a product, the preview, an outline, a change of
// the heights' reference, a target grid or a source with raster tiles (told
// from the file names alone).
bool NeedsFullBuild(const ConvertOptions& o);

}  // namespace orolith::tools
