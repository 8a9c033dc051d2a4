#include "app/gui/GridExportJob.h"

#include "platform/ThreadPriority.h"

namespace orolith {

GridExportJob::GridExportJob(GridExportPlan plan, std::string gridName, QObject* context, ProgressBar& shown,
                             Finished finished)
    : plan_(std::move(plan)),
      relay_(context, shown),
      context_(context),
      finished_(std::move(finished)) {
  grid_.GridName = std::move(gridName);
  grid_.SetProgressBar(&relay_);
}

GridExportJob::~GridExportJob() { Stop(); }

void GridExportJob::Start() { thread_ = std::thread([this] { Run(); }); }

void GridExportJob::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void GridExportJob::Run() {
  // The window stays responsive while the grid is written: that is why the
  // conversion has a thread of its own.
  GiveWayToTheWindow();
  const GridExportOutcome outcome = RunGridExport(grid_, plan_, stop_);
  // A job told to stop has an owner that no longer waits for it.
  if (stop_) return;
  QMetaObject::invokeMethod(
      context_, [finished = finished_, outcome] { finished(outcome); }, Qt::QueuedConnection);
}

}  // namespace orolith
