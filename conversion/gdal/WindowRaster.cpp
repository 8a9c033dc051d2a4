#include "conversion/gdal/WindowRaster.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#include "sources/TileSetReader.h"

namespace orolith {

RasterGeometry WindowRasterGeometry(const GridExportPlan& plan) {
  RasterGeometry g;
  g.Rows = plan.Cape.NumRow;
  g.Cols = plan.Cape.NumCol;
  g.FirstLat = RowLatitude(plan.Header, plan.Window.FirstRow);
  g.FirstLon = ColumnLongitude(plan.Header, plan.Window.FirstCol);
  g.StepLat = plan.Header.StepLat;
  g.StepLon = plan.Header.StepLon;
  g.NoData = plan.Header.BrackCode;
  return g;
}

GridExportOutcome RunWindowRasterExport(const RasterExportRequest& request, const GridExportPlan& plan,
                                        ProgressBar* progress, const std::atomic<bool>& stop) {
  const SelectionWindow& w = plan.Window;
  GridExportOutcome outcome;
  TileSetReader reader(plan.Source);
  try {
    // Samples that cannot be opened, or a file plainly too short, are
    // refused before the output is begun.
    if (!reader.Open({w.FirstRow - 1, w.FirstCol - 1, plan.Cape.NumRow, plan.Cape.NumCol})) {
      outcome.Errors.push_back(plan.Source->IsSingleTile() ? std::string(kCannotOpenFile) : reader.OpenFailure());
      return outcome;
    }
    const RasterGeometry geometry = WindowRasterGeometry(plan);
    const std::int64_t cols = geometry.Cols;
    // GDAL asks for the rows mostly in order, so they are read a block at a
    // time: one read per block however many tiles lie under a row.
    const std::int64_t blockRows = std::max<std::int64_t>(1, (std::int64_t{1} << 19) / std::max<std::int64_t>(cols, 1));
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockRows * cols));
    std::int64_t blockFirst = -1, blockCount = 0;
    const RasterRowSource rows = [&](std::int32_t row, std::int16_t* out) {
      if (row < blockFirst || row >= blockFirst + blockCount) {
        blockFirst = -1;  // until the read has succeeded
        const std::int64_t count = std::min<std::int64_t>(blockRows, geometry.Rows - row);
        reader.Read({w.FirstRow - 1 + row, w.FirstCol - 1, count, cols}, block.data());
        blockFirst = row;
        blockCount = count;
      }
      const std::int16_t* from = block.data() + (row - blockFirst) * cols;
      std::copy(from, from + cols, out);
    };
    outcome = RunRasterExport(request, geometry, rows, progress, stop);
  } catch (const std::exception& e) {
    outcome.Result = GridExportResult::Failed;
    outcome.Errors.push_back(e.what());
  }
  for (const std::string& failure : reader.Close()) outcome.Errors.push_back(failure);
  return outcome;
}

}  // namespace orolith
