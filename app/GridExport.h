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

// Writes plan into grid.GridName: creates the file with every node blank,
// opens it, loads the samples of tileFilePath into samples, writes every
// sample that is not the no-data code into its node (tile row FirstRow + i is
// grid row NumRow - i), stores the height range and closes grid and samples.
// grid.ProgressBar(), when set, shows the creation and then the rows done.
//
// A sample file that is there but shorter than the header says is refused
// first, before the grid file is created or touched.
// Failures end the run with their message in Errors: "Error Grid
// Initialization", "Error Grid Opening", "Can not open file" (the grid keeps
// its blank nodes), a sample file shorter than its header says, and the
// message of any error raised on the way. "Error Update Grid" and failures
// to release the samples are reported and the run goes on. Whatever was
// opened is closed on every way out. Nothing is shown and nothing beeps: the
// front end does that with the outcome.
//
// stop is looked at before each tile row: when set, the run closes the grid
// and the samples, removes the unfinished grid file and ends Stopped.
GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::string& tileFilePath,
                                TileSampleStore& samples, const std::atomic<bool>& stop);

}  // namespace orolith
