// The grid conversion of a tile window: the window's samples written as a
// Surfer 6 binary grid, no-data samples left blank. No window is involved:
// the main window runs it on a worker thread (GridExportJob), the
// command-line tool and the benchmark run this same code.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "app/SelectionWindow.h"
#include "app/TileEdges.h"
#include "app/TileHeader.h"
#include "app/TileSamples.h"
#include "grid/GSGridTypes.h"
#include "grid/GridFile.h"

namespace orolith {

// What the conversion needs, fixed when it starts.
struct GridExportPlan {
  DemTileHeader Header;
  // The tile rows FirstRow .. LastRow - 1 and columns FirstCol .. LastCol - 1
  // become the grid, LastRow and LastCol clamped to NumRow + 1 and NumCol + 1.
  SelectionWindow Window;
  // The grid's header: counts, and the positions of the nodes written.
  rcGridCape Cape{};
};

// Prepares the conversion of the window given by the four edge values.
// The counts are LastCol - FirstCol and LastRow - FirstRow; a negative one
// (an inverted window) raises RangeCheckError. Then the window is clamped to
// the tile, and one that holds no sample because it lies beyond the tile
// raises an Error that says so. The header carries the positions of the
// samples actually written (the first and last written row and column, where
// the text conversion places them); a grid without rows or columns carries
// the edge values instead. Errors of the selection arithmetic pass.
GridExportPlan PlanGridExport(const DemTileHeader& header, const EdgeValues& edges);

enum class GridExportResult { Written, Failed, Stopped };

// How a run ended, and what the user is to be told, in order.
struct GridExportOutcome {
  GridExportResult Result = GridExportResult::Failed;
  std::vector<std::string> Errors;
};

// Writes plan into grid.GridName: the header, every node once in the file's
// order (tile row FirstRow + i is grid row NumRow - i; a no-data sample makes
// a blank node), then the height range. The file replaces an earlier one
// only when complete. The samples of samplePath are loaded into samples
// for the run and released on every way out; a failure to release them is
// reported and the run goes on. grid.Cape becomes the plan's, and
// grid.ProgressBar(), when set, shows the rows done; the grid itself is never
// opened. stop is looked at before each row: when set, the run drops the
// unfinished file and ends Stopped.
//
// A failure ends the run with its message in Errors, an earlier file of the
// grid's name left exactly as it was: "Error Grid Initialization" and, on
// its next line, why, when the file cannot be begun; "Can not open file"
// when the samples cannot be loaded; a sample file shorter than its header
// says (refused first); the message of any other error on the way. Nothing
// is shown: the front end does that with the outcome.
GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::string& samplePath,
                                TileSampleStore& samples, const std::atomic<bool>& stop);

}  // namespace orolith
