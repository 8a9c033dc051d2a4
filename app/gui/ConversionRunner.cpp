#include "app/gui/ConversionRunner.h"

#include <exception>
#include <utility>

#include "conversion/TextSink.h"
#include "platform/Dialogs.h"
#include "platform/gui/Application.h"

namespace orolith {

ConversionRunner::ConversionRunner(Window& window, QObject* context, ProgressBar& progress)
    : window_(window), context_(context), progress_(progress) {}

ConversionRunner::~ConversionRunner() = default;

void ConversionRunner::StartText(ConversionRequest request, const std::string& path) {
  window_.SetConversionCommandsEnabled(false);
  window_.SetEdgePanelShown(false);
  running_ = true;
  text_ = true;
  try {
    Start(std::move(request), [path] { return std::make_unique<TextSink>(path); });
  } catch (...) {
    Ended(nullptr);
    throw;
  }
}

void ConversionRunner::StartGrid(ConversionRequest request, const ChooseOutput& chooseOutput,
                                 const MakeSink& makeSink) {
  // The panel goes only once a file is chosen.
  running_ = true;
  text_ = false;
  window_.SetConversionCommandsEnabled(false);
  try {
    PlanConversion(request);
  } catch (const std::exception& e) {
    CurrentDialogs().ErrorBox(e.what());
    Ended(nullptr);
    return;
  }
  try {
    const std::optional<std::string> output = chooseOutput();
    if (!output) {
      Ended(nullptr);
      return;
    }
    window_.SetEdgePanelShown(false);
    window_.ShowOutputFile(*output);
    Start(std::move(request), makeSink(*output));
  } catch (...) {
    // Whatever failed before the worker took over, the window comes back.
    Ended(nullptr);
    throw;
  }
}

void ConversionRunner::Start(ConversionRequest request, SinkMaker makeSink) {
  // The outcome arrives as a queued call: an error there must not unwind
  // through the event loop's frames.
  job_ = std::make_unique<ConversionJob>(
      ConversionWork(std::move(request), std::move(makeSink)), context_, progress_,
      [this](const ConversionOutcome& outcome) { Guarded([this, &outcome] { Ended(&outcome); })(); });
  job_->Start();
}

void ConversionRunner::Unlock() {
  window_.SetConversionCommandsEnabled(true);
  window_.SetEdgePanelShown(true);
  running_ = false;
}

void ConversionRunner::Ended(const ConversionOutcome* outcome) {
  if (job_) {
    job_->ApplyProgress();
    job_.reset();  // the worker has delivered its outcome and ends
  }
  if (!outcome) {
    Unlock();
    return;
  }
  // Taken now: a box below may let the next conversion start.
  const bool text = text_;
  const bool written = outcome->Result == ConversionResult::Written;
  // A text written beeps before the window comes back and tells its count
  // after; everything else comes back first and tells then.
  if (text && written)
    for (int i = 0; i < 3; ++i) CurrentDialogs().Beep();
  Unlock();
  for (const std::string& error : outcome->Errors) CurrentDialogs().ErrorBox(error);
  if (text && written) CurrentDialogs().MessageBox(RecordsMessage(outcome->Records));
  if (!text && written)
    for (int i = 0; i < 3; ++i) CurrentDialogs().Beep();
}

}  // namespace orolith
