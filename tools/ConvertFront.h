// orolith-convert's one front, for both of its builds: the command line read
// once (ConvertOptions.h), the tile or set loaded and the edges set as the
// window sets them, then one function per kind of work (text, Surfer 6 grid,
// raster, product, preview, the list of formats), the conversions among them
// sharing one runner over RunConversion.
//
// The plain build does not link GDAL, whose loading alone would be most of
// a grid conversion's time; a line that asks for what needs it it hands, as the user gave it, to the full build
// (orolith-convert-gdal, ToolHandOff.h), which reads it with the same
// function and does the rest (ConvertFullBuild.h).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/Sink.h"
#include "platform/ProgressBar.h"
#include "sources/TileSet.h"
#include "tools/ConvertOptions.h"

namespace orolith::tools {

// What one kind of work takes: the options, the tile or set loaded, the
// edges as the window would hold them, the stages every conversion runs
// through (the outline's mask, the heights' change), and the progress bar
// (null: none).
struct ConvertRun {
  const ConvertOptions& Options;
  std::shared_ptr<const TileSet> Source;
  Edges<float> Degrees;
  // The stages in the order they run: the outline's mask and the heights'
  // change on the source's lattice, then the target grid's (full build).
  std::vector<StageMaker> Stages;
  ProgressBar* Progress = nullptr;

  // The conversion of the edges with the text's steps, or without (the
  // grids'), through the stages. A target grid is made from the grids'
  // window whatever the kind, so its nodes are the same in every output.
  ConversionRequest Request(std::optional<TextSteps> steps) const {
    return {Source, Degrees, Options.targetCrs || Options.spacing ? std::nullopt : steps, Stages};
  }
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
  // The window of --outline over the run's edges, and the stages of
  // --outline, --heights-from/--heights-to and the target grid in the order
  // they run; before the preview, which draws that window.
  void (*Shape)(ConvertRun& run);
  int (*ListFormats)();
  void (*WritePreview)(const ConvertRun& run);
  int (*ConvertToRaster)(const ConvertRun& run);
  // A product of the window, after all the run's stages.
  int (*ConvertToProduct)(const ConvertRun& run);
};

// The whole program: full null in the plain build. The exit status.
int ConvertMain(int argc, char** argv, const FullBuild* full);

}  // namespace orolith::tools
