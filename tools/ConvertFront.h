// orolith-convert's one front, for both of its builds: the command line read
// once (ConvertOptions.h), the tile or set loaded and the edges set as the
// window sets them, then one function per kind of work (text, Surfer 6 grid,
// raster, preview, the list of formats), the conversions among them sharing
// one runner over RunConversion.
//
// The plain build links neither GDAL nor Qt's image code, whose loading
// alone would be most of a grid conversion's time; a line that asks for what
// needs them it hands, as the user gave it, to the full build
// (orolith-convert-gdal, ToolHandOff.h), which reads it with the same
// function and does the rest (ConvertFullBuild.h).
#pragma once

#include <memory>
#include <optional>

#include "conversion/Conversion.h"
#include "conversion/Sink.h"
#include "platform/ProgressBar.h"
#include "sources/TileSet.h"
#include "tools/ConvertOptions.h"

namespace orolith::tools {

// What one kind of work takes: the options, the tile or set loaded, the
// edges as the window would hold them, and the progress bar (null: none).
struct ConvertRun {
  const ConvertOptions& Options;
  std::shared_ptr<const TileSet> Source;
  Edges<float> Degrees;
  ProgressBar* Progress = nullptr;

  // The conversion of the edges with the text's steps, or without (the
  // grids').
  ConversionRequest Request(std::optional<TextSteps> steps) const { return {Source, Degrees, steps, {}}; }
};

// The runner every conversion kind shares: request into sink, its failures
// shown as the window's error boxes show them; true when written.
bool RunInto(const ConversionRequest& request, Sink& sink, ProgressBar* progress);

// The kinds every build does; each returns the exit status.
int ConvertToText(const ConvertRun& run);
int ConvertToGrid(const ConvertRun& run);

// What only the full build does.
struct FullBuild {
  FormatResolver FormatOf;
  int (*ListFormats)();
  void (*WritePreview)(const ConvertRun& run);
  int (*ConvertToRaster)(const ConvertRun& run);
};

// The whole program: full null in the plain build. The exit status.
int ConvertMain(int argc, char** argv, const FullBuild* full);

}  // namespace orolith::tools
