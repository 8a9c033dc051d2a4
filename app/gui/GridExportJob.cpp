#include "app/gui/GridExportJob.h"

#include "app/TileSamples.h"
#include "app/gdal/TileRaster.h"
#include "grid/GridFile.h"

namespace orolith {

GridExportJob::GridExportJob(Work work, QObject* context, ProgressBar& shown, Finished finished)
    : work_(std::move(work)), relay_(context, shown), context_(context), finished_(std::move(finished)) {}

GridExportJob::~GridExportJob() { Stop(); }

void GridExportJob::Start() { thread_ = std::thread([this] { Run(); }); }

void GridExportJob::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void GridExportJob::Run() {
  const GridExportOutcome outcome = work_(relay_, stop_);
  // A job told to stop has an owner that no longer waits for it.
  if (stop_) return;
  QMetaObject::invokeMethod(
      context_, [finished = finished_, outcome] { finished(outcome); }, Qt::QueuedConnection);
}

GridExportJob::Work GridConversionWork(GridExportPlan plan, std::string gridName, std::string tileFilePath) {
  return [plan = std::move(plan), gridName = std::move(gridName), tileFilePath = std::move(tileFilePath)](
             ProgressBar& progress, const std::atomic<bool>& stop) {
    GridFile grid;
    grid.GridName = gridName;
    grid.SetProgressBar(&progress);
    TileSampleStore samples;
    return RunGridExport(grid, plan, tileFilePath, samples, stop);
  };
}

GridExportJob::Work RasterConversionWork(RasterExportRequest request, GridExportPlan plan, std::string tileFilePath) {
  return [request = std::move(request), plan = std::move(plan), tileFilePath = std::move(tileFilePath)](
             ProgressBar& progress, const std::atomic<bool>& stop) {
    return RunTileRasterExport(request, plan, tileFilePath, &progress, stop);
  };
}

}  // namespace orolith
