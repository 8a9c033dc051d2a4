#include "tools/ConvertFront.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/LoadedTile.h"
#include "app/TileEdges.h"
#include "app/WindowAround.h"
#include "app/WindowTexts.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "grid/GridFile.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tools/ToolHandOff.h"

namespace orolith::tools {

namespace {

constexpr char kFullBuildProgram[] = "orolith-convert-gdal";

// The set in the directory, or the tile there, as a double-click loads it.
std::shared_ptr<const TileSet> LoadSource(const std::string& dir) {
  LoadedTile loaded;
  if (const std::optional<std::string> refused = loaded.Load(dir)) throw Error(*refused);
  return loaded.ConversionSource(dir);
}

// The window around the point: its edges placed as the window's dialog
// places them, and the user told when the tile (the set) cut the box.
void SetEdgesAround(ConvertOptions& o, const TileSet& source) {
  const auto [lat, lon] = *o.around;
  const TileWindow w = TileWindowOf(
      source.Box(), BoxAround(static_cast<double>(lat), static_cast<double>(lon), *o.aroundSize), FrameOf(source));
  if (!w.CutMessage.empty()) CurrentDialogs().MessageBox(w.CutMessage);
  o.north = w.North;
  o.south = w.South;
  o.west = w.West;
  o.east = w.East;
}

// The edges as the window holds them after loading the tile and having the
// given ones typed into its spin edits.
Edges<float> EdgesOf(const TileSet& source, const ConvertOptions& o) {
  const TileEdgeSetup loaded = EdgesForTile(source.Box(), source.Wraps());
  Edges<float> e = loaded.Values();
  if (o.north) e.North = WrittenEdgeValue(loaded.North, *o.north);
  if (o.south) e.South = WrittenEdgeValue(loaded.South, *o.south);
  if (o.west) e.West = WrittenEdgeValue(loaded.West, *o.west);
  if (o.east) e.East = WrittenEdgeValue(loaded.East, *o.east);
  return e;
}

// The header as any reader of the written file sees it.
rcGridCape WrittenCape(const std::string& path) {
  GridFile grid;
  grid.GridName = path;
  grid.OpenGSGrid();
  try {
    grid.GetGridCape();
  } catch (const InvalidOpError&) {
    // A grid one node wide or high has no spacing to derive (0 / 0); the
    // stored fields have been read before that.
  }
  const rcGridCape cape = grid.Cape;
  grid.CloseGSGrid();
  return cape;
}

// Loads the tile or set, sets the edges and does what the options ask for.
int RunConvert(ConvertOptions o, const FullBuild* full) {
  if (o.listFormats) return full->ListFormats();
  const std::shared_ptr<const TileSet> source =
      LoadSource(o.tileDir)->WithReading({o.resampling.value_or(Resampling::Nearest), o.seaLevel});
  for (const std::string& note : source->Notes()) CurrentDialogs().MessageBox(o.tileDir + ": " + note);
  // Said rather than refused: whether a set has coarser tiles is known only
  // once it is loaded.
  const auto resampled = [](const SetTile& t) { return t.Resampled; };
  if (o.resampling && !o.targetCrs && !o.spacing && std::none_of(source->Tiles().begin(), source->Tiles().end(), resampled))
    CurrentDialogs().MessageBox("--resampling: " + o.tileDir + " has no tile to resample and no target grid is asked for");
  if (o.around) SetEdgesAround(o, *source);
  ConvertRun run{o, source, EdgesOf(*source, o), {}, nullptr};
  if (full) full->Shape(run);
  if (o.previewFile) full->WritePreview(run);
  std::optional<TerminalProgressBar> bar;
  if (ProgressWanted(o.quiet)) bar.emplace();
  run.Progress = bar ? &*bar : nullptr;
  if (o.textFile) return ConvertToText(run);
  if (o.gridFile) return ConvertToGrid(run);
  if (o.rasterFile) return full->ConvertToRaster(run);
  if (o.product.kind) return full->ConvertToProduct(run);
  return kExitOk;
}

}  // namespace

bool RunInto(const ConversionRequest& request, Sink& sink, ProgressBar* progress) {
  // An interrupt ends the whole run (RunToolWork) and takes the unfinished
  // files with it, so nothing here asks the conversion to stop.
  const std::atomic<bool> neverStopped{false};
  const ConversionOutcome outcome = RunConversion(request, sink, progress, neverStopped);
  for (const std::string& error : outcome.Errors) CurrentDialogs().ErrorBox(error);
  return outcome.Result == ConversionResult::Written;
}

int ConvertToText(const ConvertRun& run) {
  const ConvertOptions& o = run.Options;
  TextSink sink(*o.textFile);
  sink.SetColumnHeader(o.columnHeader);
  if (!RunInto(run.Request(TextSteps{o.rowStep, o.colStep}), sink, run.Progress)) return kExitError;
  CurrentDialogs().MessageBox(RecordsMessage(sink.Records()));
  return kExitOk;
}

int ConvertToGrid(const ConvertRun& run) {
  const std::string& path = *run.Options.gridFile;
  SurferGridSink sink(path);
  if (!RunInto(run.Request(std::nullopt), sink, run.Progress)) return kExitError;
  const rcGridCape cape = WrittenCape(path);
  std::string summary = FormatInteger(cape.NumCol) + " columns x " + FormatInteger(cape.NumRow) + " rows, ";
  summary += cape.MinZ <= cape.MaxZ ? "heights " + HeightText(cape.MinZ) + " to " + HeightText(cape.MaxZ)
                                    : std::string("no heights");
  CurrentDialogs().MessageBox(summary);
  return kExitOk;
}

int ConvertMain(int argc, char** argv, const FullBuild* full) {
  ConvertOptions options;
  const auto parse = [&](const std::vector<std::string>& args) -> ToolFlags {
    return options = ParseConvertArguments(args, full ? full->FormatOf : nullptr);
  };
  if (const std::optional<int> answered = ReadToolLine(kConvertProgram, kConvertUsage, argc, argv, parse))
    return *answered;
  // Before anything of the run starts (a thread, the signal handling): the
  // full build takes over this process.
  if (!full && NeedsFullBuild(options)) return HandOff(kConvertProgram, kFullBuildProgram, argv);
  return RunToolWork(kConvertProgram, [&] { return RunConvert(options, full); });
}

}  // namespace orolith::tools
