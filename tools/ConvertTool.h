// orolith-convert's command line and the conversions every build of it
// does: the window's text and grid conversions of a window of a tile or a
// tile set, run by the same library calls the main window makes, so the files
// are the window's files. The raster formats, their list and the preview need
// GDAL's library and Qt's image encoder: only the full tool, which the plain
// one hands those command lines to, links them (ConvertExtras).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Coordinates.h"
#include "app/TileEdges.h"
#include "sources/TileSet.h"
#include "platform/ProgressBar.h"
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
  // How a set with tiles on coarser lattices is read, and whether samples
  // no tile covers are sea level.
  Resampling resampling = Resampling::Nearest;
  bool seaLevel = false;
  std::string tileDir;  // or a set's directory, or a raster file
};

// GDAL's name of the format --raster writes, from --format or the file's
// extension; UsageError when there is none.
using FormatResolver = std::string (*)(const std::string& file, const std::optional<std::string>& format);

// The command line after the program's name. resolve (null: the format is
// left as given) names the format of --raster.
ConvertOptions ParseConvertArguments(const std::vector<std::string>& args, FormatResolver resolve);

// What only the full tool does.
struct ConvertExtras {
  int (*ListFormats)();
  void (*WritePreview)(const ConvertOptions& o, const std::shared_ptr<const TileSet>& source,
                       const Edges<float>& edges);
  int (*ConvertToRaster)(const ConvertOptions& o, const std::shared_ptr<const TileSet>& source,
                         const Edges<float>& edges, ProgressBar* progress);
};

// Whether the command line asks for what only the full tool does: a raster
// format, the format list, the preview, or a source with raster tiles.
bool NeedsExtras(const ConvertOptions& o);

// Loads the tile or set, sets the edges and runs what the options ask for;
// extras null in the plain tool, where NeedsExtras is false. The exit status.
int RunConvert(ConvertOptions o, const ConvertExtras* extras);

// Shown when a conversion fails, as the window's error box shows it.
void ReportFailure(const std::string& text);

}  // namespace orolith::tools
