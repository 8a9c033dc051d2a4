// A conversion as the window runs it: on a worker thread of its own, with
// everything the worker touches owned here or on the worker's stack (the
// relay to the window's progress bar, the stop flag, the thread, and what
// the work itself opens). The window builds a job from what the user chose,
// starts it, and gets one outcome back on its own thread when the job ends.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "conversion/Conversion.h"
#include "platform/gui/RelayProgressBar.h"

namespace orolith {

class ConversionJob {
 public:
  // The conversion itself, run on the worker: it shows its rows on progress
  // and ends Stopped, leaving no file, soon after stop is set.
  using Work = std::function<ConversionOutcome(ProgressBar& progress, const std::atomic<bool>& stop)>;
  using Finished = std::function<void(const ConversionOutcome&)>;

  // context: an object of the user-interface thread that receives the
  // outcome (finished runs there, unless context is gone); shown: the bar the
  // progress reaches, on that thread.
  ConversionJob(Work work, QObject* context, ProgressBar& shown, Finished finished);
  // Stops a run that is still going (see Stop).
  ~ConversionJob();
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  void Start();
  // Asks the worker to stop before its next row and waits for it: the
  // unfinished output is dropped (an earlier file of its name stays as it
  // was) and no outcome is delivered.
  void Stop();
  // Brings the shown bar to the worker's last state; user-interface thread.
  void ApplyProgress() { relay_.ApplyNow(); }

 private:
  void Run();

  const Work work_;
  RelayProgressBar relay_;
  QObject* const context_;  // outlives the job: its owner stops the job first
  Finished finished_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The sink a conversion writes into, made on the worker when it starts.
using SinkMaker = std::function<std::unique_ptr<Sink>()>;

// request run into the sink makeSink makes (RunConversion), with the
// records the sink counted.
ConversionJob::Work ConversionWork(ConversionRequest request, SinkMaker makeSink);

}  // namespace orolith
