// orolith-convert: the window's two conversions of a tile window, for scripts.
// The tile is loaded, the edges set and the conversions run by the same
// library calls the main window makes, so the files are the window's files.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/AsciiExport.h"
#include "app/GridExport.h"
#include "app/SelectionWindow.h"
#include "app/TileHeader.h"
#include "app/TileSamples.h"
#include "controls/SpinValue.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tools/ToolSupport.h"

namespace orolith::tools {
namespace {

constexpr char kProgram[] = "orolith-convert";

constexpr char kUsage[] =
    "Usage: orolith-convert [--north LAT] [--south LAT] [--west LON] [--east LON]\n"
    "                       (--text FILE [--row-step N] [--col-step N] | --grid FILE)\n"
    "                       [--quiet] TILE_DIR\n"
    "\n"
    "Cuts a window out of the elevation tile in TILE_DIR (NAME/NAME.hdr and\n"
    "NAME/NAME.dem) and writes it as latitude,longitude,height text (--text) or\n"
    "as a Surfer 6 binary grid (--grid). An omitted edge is the tile's own edge;\n"
    "edges are read with \".\" as the decimal point. The text conversion passes\n"
    "over N rows (columns) between the ones it writes: 0 writes every one.\n"
    "\n"
    "  --quiet    no progress bar on a terminal\n"
    "  --help     this text\n"
    "  --version  the version\n";

struct Options : ToolFlags {
  // The edges as typed, read with "." (bounded once the tile is loaded).
  std::optional<float> north, south, west, east;
  std::optional<std::string> textFile, gridFile;
  std::int32_t rowStep = 1;  // the defaults of the window's input boxes
  std::int32_t colStep = 1;
  bool stepGiven = false;
  std::string tileDir;
};

std::optional<float> EdgeArgument(const std::string& word, const std::string& option) {
  const std::optional<float> v = spin::ParseValue(word, '.');
  if (!v) throw UsageError(option + ": \"" + word + "\" is not a number");
  return v;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> positional;
  ArgumentWalk walk(args);
  while (const std::string* word = walk.Next()) {
    const std::string& a = *word;
    if (CommonFlag(a, o)) {
      continue;
    } else if (a == "--north") {
      o.north = EdgeArgument(walk.Value(), a);
    } else if (a == "--south") {
      o.south = EdgeArgument(walk.Value(), a);
    } else if (a == "--west") {
      o.west = EdgeArgument(walk.Value(), a);
    } else if (a == "--east") {
      o.east = EdgeArgument(walk.Value(), a);
    } else if (a == "--text") {
      o.textFile = walk.Value();
    } else if (a == "--grid") {
      o.gridFile = walk.Value();
    } else if (a == "--row-step") {
      o.rowStep = IntegerArgument(walk.Value(), a);
      o.stepGiven = true;
    } else if (a == "--col-step") {
      o.colStep = IntegerArgument(walk.Value(), a);
      o.stepGiven = true;
    } else if (a == "--") {
      while (const std::string* rest = walk.Next()) positional.push_back(*rest);
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (o.help || o.version) return o;
  if (o.textFile.has_value() == o.gridFile.has_value()) throw UsageError("give one of --text and --grid");
  if (o.gridFile && o.stepGiven) throw UsageError("--row-step and --col-step go with --text");
  if (positional.size() != 1) throw UsageError(positional.empty() ? "no tile directory" : "more than one tile directory");
  o.tileDir = positional[0];
  // The tree names directories without a closing "/"; the tile's name is the
  // last component.
  while (o.tileDir.size() > 1 && o.tileDir.back() == '/') o.tileDir.pop_back();
  return o;
}

// One of the four spin edits as loading a tile leaves it: its bounds and value.
struct EdgeEdit {
  float MinValue;
  float MaxValue;
  float Value;
};

// What writing Value does to the edit's number: bounded, then formatted into
// the text and read back from it.
float WrittenValue(const EdgeEdit& edit, float v) {
  const float bounded = spin::BoundValue(v, edit.MinValue, edit.MaxValue);
  return *spin::ParseValue(spin::FormatValue(bounded, '.'), '.');
}

// The edit as the window leaves it after loading the tile: created with its
// fixed bounds, then one bound and the value set to the tile's own edge (all
// formed in extended precision and stored as 32-bit floats).
EdgeEdit LoadedEdit(EdgeBounds created, bool tileSetsMin, float tileEdge) {
  EdgeEdit e{created.Min, created.Max, 0};
  (tileSetsMin ? e.MinValue : e.MaxValue) = tileEdge;
  e.Value = WrittenValue(e, tileEdge);
  return e;
}

// An edge given on the command line is typed into its edit: written as the
// edit writes a value when the focus leaves it.
float Edge(const EdgeEdit& edit, const std::optional<float>& typed) {
  return typed ? WrittenValue(edit, *typed) : edit.Value;
}

struct Edges {
  float seLat1, seLat2, seLon1, seLon2;
};

Edges EdgesOf(const DemTileHeader& h, const Options& o) {
  const Extended lat = h.UpperLeftLat, lon = h.UpperLeftLon;
  const Extended south = checked::FSub(lat, checked::FMul(h.NumRow, h.StepLat));
  const Extended east = checked::FAdd(checked::FMul(h.NumCol, h.StepLon), lon);
  // The bounds the window's edits are created with, and the one each takes
  // from the tile.
  return {Edge(LoadedEdit(kNorthEdgeBounds, false, checked::ToSingle(lat)), o.north),
          Edge(LoadedEdit(kSouthEdgeBounds, true, checked::ToSingle(south)), o.south),
          Edge(LoadedEdit(kWestEdgeBounds, true, checked::ToSingle(lon)), o.west),
          Edge(LoadedEdit(kEastEdgeBounds, false, checked::ToSingle(east)), o.east)};
}

// Failures of releasing the samples are shown like the window shows them.
void CloseSamples(TileSampleStore& samples) {
  for (const std::string& failure : samples.CloseTileSamples()) CurrentDialogs().ErrorBox(failure);
}

int ConvertToText(const Options& o, const DemTileHeader& header, const Edges& e, ProgressBar* progress) {
  if (o.rowStep == 0) {
    CurrentDialogs().ErrorBox("The row step must not be 0");
    return kExitError;
  }
  TileSampleStore samples;
  if (!samples.OpenTileSamples(TileFilePath(o.tileDir))) {
    CurrentDialogs().ErrorBox("Can not open file");
    return kExitError;
  }
  AsciiExportResult result;
  try {
    const SelectionWindow window = ComputeSelectionWindow(header, e.seLat1, e.seLat2, e.seLon1, e.seLon2);
    result = ExportAsciiFile(header, window, o.rowStep, o.colStep, samples, *o.textFile, progress);
  } catch (...) {
    if (progress) progress->SetVisible(false);
    CloseSamples(samples);
    throw;
  }
  CloseSamples(samples);
  CurrentDialogs().MessageBox(FormatInteger(result.Records) + " records");
  return kExitOk;
}

// Set by SIGINT and SIGTERM: the grid conversion stops at its next row and
// removes its unfinished file, as it does when the window is closed.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void RequestStop(int) { g_stop.store(true); }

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

int ConvertToGrid(const Options& o, const DemTileHeader& header, const Edges& e, ProgressBar* progress) {
  const GridExportJob job = PlanGridExport(header, e.seLat1, e.seLat2, e.seLon1, e.seLon2);
  GridFile grid;
  grid.GridName = *o.gridFile;
  TileSampleStore samples;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  const GridExportOutcome outcome =
      RunGridExport(grid, job, TileFilePath(o.tileDir), samples, progress, g_stop,
                    [](const std::string& text) { CurrentDialogs().ErrorBox(text); });
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (outcome == GridExportOutcome::Stopped) return 128 + SIGINT;
  if (outcome != GridExportOutcome::Written) return kExitError;

  const rcGridCape cape = WrittenCape(*o.gridFile);
  std::string summary = FormatInteger(cape.NumCol) + " columns x " + FormatInteger(cape.NumRow) + " rows, ";
  summary += cape.MinZ <= cape.MaxZ ? "heights " + FormatGeneral(cape.MinZ) + " to " + FormatGeneral(cape.MaxZ)
                                    : std::string("no heights");
  CurrentDialogs().MessageBox(summary);
  return kExitOk;
}

int Run(const Options& o) {
  DemTileHeader header;
  ReadTileHeader(TileHeaderPath(o.tileDir), header);
  const Edges edges = EdgesOf(header, o);
  std::optional<TerminalProgressBar> bar;
  if (ProgressWanted(o.quiet)) bar.emplace();
  ProgressBar* progress = bar ? &*bar : nullptr;
  return o.textFile ? ConvertToText(o, header, edges, progress) : ConvertToGrid(o, header, edges, progress);
}

}  // namespace
}  // namespace orolith::tools

int main(int argc, char** argv) {
  using namespace orolith::tools;
  Options options;
  return ToolMain(
      kProgram, kUsage, argc, argv,
      [&](const std::vector<std::string>& args) { return options = ParseArguments(args); },
      [&] { return Run(options); });
}
