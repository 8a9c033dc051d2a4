/*
 * Describes the grid plan's window as raster geometry and streams it to RunRasterExport, reading
 * each output row straight from the tile's file of big-endian 16-bit samples. After the export or
 * a caught exception the sample store is closed, and its close failures join the errors.
 */
#include "app/gdal/TileRaster.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "app/TileSamples.h"
#include "platform/ByteOrder.h"

namespace orolith {

RasterGeometry TileRasterGeometry(const GridExportPlan& plan) {
  RasterGeometry g;
  g.Rows = plan.Cape.NumRow;
  g.Cols = plan.Cape.NumCol;
  // The window's first row and column count from 1, as the tile's do, and give the raster's
  // origin.
  g.FirstLat = RowLatitude(plan.Header, plan.Window.FirstRow);
  g.FirstLon = ColumnLongitude(plan.Header, plan.Window.FirstCol);
  g.StepLat = plan.Header.StepLat;
  g.StepLon = plan.Header.StepLon;
  g.NoData = plan.Header.BrackCode;
  return g;
}

GridExportOutcome RunTileRasterExport(const RasterExportRequest& request, const GridExportPlan& plan,
                                      const std::string& tileFilePath, ProgressBar* progress,
                                      const std::atomic<bool>& stop) {
  const DemTileHeader& h = plan.Header;
  GridExportOutcome outcome;
  TileSampleStore samples;
  try {
    // The file's length is checked against the header before anything opens, so a short file
    // throws, is caught below, and no output is begun.
    RequireWholeTileFile(tileFilePath, h.NumRow, h.NumCol);
    if (!samples.OpenTileSamplesUnloaded(tileFilePath)) {
      outcome.Errors.push_back(kCannotOpenFile);
      return outcome;
    }
    const RasterGeometry geometry = TileRasterGeometry(plan);
    const std::size_t width = static_cast<std::size_t>(geometry.Cols);
    std::vector<std::uint8_t> raw(2 * width);
    const RasterRowSource rows = [&](std::int32_t row, std::int16_t* out) {
      const std::int64_t r = plan.Window.FirstRow + row;
      // Byte offset of the row's first windowed sample, where raster row 0 is the window's
      // FirstRow and each sample takes two bytes; for example NumCol 1201, r 3 and FirstCol 10
      // give 2 × (1201 × 2 + 9) = 4822.
      const std::int64_t at = 2 * (std::int64_t{h.NumCol} * (r - 1) + (plan.Window.FirstCol - 1));
      samples.ReadFileAt(static_cast<std::size_t>(at), raw.data(), raw.size());
      for (std::size_t k = 0; k < width; ++k) out[k] = LoadBigEndian<std::int16_t>(raw.data() + 2 * k);
    };
    outcome = RunRasterExport(request, geometry, rows, progress, stop);
  } catch (const std::exception& e) {
    outcome.Result = GridExportResult::Failed;
    outcome.Errors.push_back(e.what());
  }
  for (const std::string& failure : samples.CloseTileSamples()) outcome.Errors.push_back(failure);
  return outcome;
}

}  // namespace orolith
