// The grid conversion as the window runs it: on a worker thread of its own,
// with everything the worker touches owned here (the plan, the grid file,
// the relay to the window's progress bar, the stop flag, the thread).
// The window builds a job from what the user chose, starts it, and gets one
// outcome back on its own thread when the job ends.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/GridExport.h"
#include "grid/GridFile.h"
#include "platform/gui/RelayProgressBar.h"

namespace orolith {

class GridExportJob {
 public:
  using Finished = std::function<void(const GridExportOutcome&)>;

  // context: an object of the user-interface thread that receives the
  // outcome (finished runs there, unless context is gone); shown: the bar the
  // progress reaches, on that thread.
  GridExportJob(GridExportPlan plan, std::string gridName, QObject* context, ProgressBar& shown,
                Finished finished);
  // Stops a run that is still going (see Stop).
  ~GridExportJob();
  GridExportJob(const GridExportJob&) = delete;
  GridExportJob& operator=(const GridExportJob&) = delete;

  void Start();
  // Asks the worker to stop before its next row and waits for it: the
  // unfinished grid is dropped (an earlier file of its name stays as it was)
  // and no outcome is delivered.
  void Stop();
  // Brings the shown bar to the worker's last state; user-interface thread.
  void ApplyProgress() { relay_.ApplyNow(); }

 private:
  void Run();

  const GridExportPlan plan_;
  GridFile grid_;
  RelayProgressBar relay_;
  QObject* const context_;  // outlives the job: its owner stops the job first
  Finished finished_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace orolith
