#include "app/gui/GridExportJob.h"

#include "conversion/gdal/WindowRaster.h"
#include "grid/GridFile.h"
#include "platform/ThreadPriority.h"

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
  // The window stays responsive while the output is written: that is why
  // the conversion has a thread of its own.
  GiveWayToTheWindow();
  const GridExportOutcome outcome = work_(relay_, stop_);
  // A job told to stop has an owner that no longer waits for it.
  if (stop_) return;
  QMetaObject::invokeMethod(
      context_, [finished = finished_, outcome] { finished(outcome); }, Qt::QueuedConnection);
}

GridExportJob::Work GridConversionWork(GridExportPlan plan, std::string gridName) {
  return [plan = std::move(plan), gridName = std::move(gridName)](ProgressBar& progress,
                                                                  const std::atomic<bool>& stop) {
    GridFile grid;
    grid.GridName = gridName;
    grid.SetProgressBar(&progress);
    return RunGridExport(grid, plan, stop);
  };
}

GridExportJob::Work RasterConversionWork(RasterExportRequest request, GridExportPlan plan) {
  return [request = std::move(request), plan = std::move(plan)](ProgressBar& progress,
                                                                const std::atomic<bool>& stop) {
    return RunWindowRasterExport(request, plan, &progress, stop);
  };
}

}  // namespace orolith
