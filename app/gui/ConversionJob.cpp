#include "app/gui/ConversionJob.h"

#include "platform/ThreadPriority.h"

namespace orolith {

ConversionJob::ConversionJob(Work work, QObject* context, ProgressBar& shown, Finished finished)
    : work_(std::move(work)), relay_(context, shown), context_(context), finished_(std::move(finished)) {}

ConversionJob::~ConversionJob() { Stop(); }

void ConversionJob::Start() { thread_ = std::thread([this] { Run(); }); }

void ConversionJob::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void ConversionJob::Run() {
  // The window stays responsive while the output is written: that is why
  // the conversion has a thread of its own.
  GiveWayToTheWindow();
  const ConversionOutcome outcome = work_(relay_, stop_);
  // A job told to stop has an owner that no longer waits for it.
  if (stop_) return;
  QMetaObject::invokeMethod(
      context_, [finished = finished_, outcome] { finished(outcome); }, Qt::QueuedConnection);
}

ConversionJob::Work ConversionWork(ConversionRequest request, SinkMaker makeSink) {
  return [request = std::move(request), makeSink = std::move(makeSink)](ProgressBar& progress,
                                                                      const std::atomic<bool>& stop) {
    const std::unique_ptr<Sink> sink = makeSink();
    return RunConversion(request, *sink, &progress, stop);
  };
}

}  // namespace orolith
