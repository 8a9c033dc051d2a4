// The grid conversion of a window of a tile or a tile set: its samples
// written as a Surfer 6 binary grid, no-data samples left blank. No window
// is involved:
// the main window runs it on a worker thread (GridExportJob), the
// command-line tool and the benchmark run this same code.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/SelectionWindow.h"
#include "conversion/SelectionWindow.h"
#include "sources/TileHeader.h"
#include "sources/TileSet.h"
#include "grid/GSGridTypes.h"
#include "grid/GridFile.h"

namespace orolith {

// A Surfer 6 grid's header counts its rows and columns in 16 bits, signed
// by some readers: no grid is made wider or higher than this.
inline constexpr std::int64_t kMaxGridSide = 32767;

// What the conversion needs, fixed when it starts.
struct GridExportPlan {
  // The tile (with the sample file to read) or the tile set read.
  std::shared_ptr<const TileSet> Source;
  DemTileHeader Header;  // the source's box
  // The box rows FirstRow .. LastRow - 1 and columns FirstCol .. LastCol - 1
  // become the grid, LastRow clamped to NumRow + 1 and LastCol to NumCol + 1
  // (on a set that goes round the globe, to one turn past FirstCol).
  SelectionWindow Window;
  // The grid's header: counts, and the positions of the nodes written.
  rcGridCape Cape{};
};

// Prepares the conversion of the window of source given by the four edge
// values, the selection arithmetic counting as far as the source allows.
// The counts are LastCol - FirstCol and LastRow - FirstRow; a negative one
// (an inverted window) raises RangeCheckError. Then the window is clamped to
// the box, and one that holds no sample because it lies beyond the box
// raises an Error that says so; one more than kMaxGridSide rows high or
// columns wide raises an Error that gives the limit. The header carries the
// positions of the samples actually written (the first and last written row
// and column, where the text conversion places them: past the 180th
// meridian the longitudes go on growing); a grid without rows or columns
// carries the edge values instead. Errors of the selection arithmetic pass.
GridExportPlan PlanGridExport(std::shared_ptr<const TileSet> source, const EdgeValues& edges);

// The same for a single tile known by its header alone (the plan names no
// sample file): the grid the window's selection would give.
GridExportPlan PlanGridExport(const DemTileHeader& header, const EdgeValues& edges);

enum class GridExportResult { Written, Failed, Stopped };

// How a run ended, and what the user is to be told, in order.
struct GridExportOutcome {
  GridExportResult Result = GridExportResult::Failed;
  std::vector<std::string> Errors;
};

// Writes plan into grid.GridName: the header, every node once in the file's
// order (box row FirstRow + i is grid row NumRow - i; a sample that reads as
// no-data makes a blank node), then the height range. The file replaces an
// earlier one only when complete. The samples are read from plan.Source a
// block of rows at a time, its files open for the run only; a failure to
// close them is reported and the run goes on. grid.Cape becomes the plan's,
// and grid.ProgressBar(), when set, shows the rows done; the grid itself is
// never opened. stop is looked at before each row: when set, the run drops
// the unfinished file and ends Stopped.
//
// A failure ends the run with its message in Errors, an earlier file of the
// grid's name left exactly as it was (no file, where there was none): "Can
// not open file" when a single tile's samples cannot be opened or read (for
// a tile of a set, why, naming its file); a sample file shorter than its
// header says (refused first); "Error Grid Initialization" and, on its next
// line, why, when the file cannot be begun; the message of any other error
// on the way. Nothing is shown: the front end does that with the outcome.
GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::atomic<bool>& stop);

}  // namespace orolith
