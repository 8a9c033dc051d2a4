// The window's conversions from the command to the last box: the window
// locked while one runs, the conversion on a worker of its own
// (ConversionJob), and its end told as the user knows it: three beeps, the
// errors, and for the text the records written. One conversion at a time:
// the locks keep the others' commands away.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/gui/ConversionJob.h"
#include "conversion/Conversion.h"
#include "platform/ProgressBar.h"

namespace orolith {

class ConversionRunner {
 public:
  // What a conversion changes of the window around it.
  class Window {
   public:
    // Every command that would start another conversion or change what this
    // one reads: the conversions, the output choice, the tile choice.
    virtual void SetConversionCommandsEnabled(bool enabled) = 0;
    // The edge panel, hidden while a conversion holds the edges.
    virtual void SetEdgePanelShown(bool shown) = 0;
    // The file a grid conversion writes, shown once it is chosen.
    virtual void ShowOutputFile(const std::string& path) = 0;

   protected:
    ~Window() = default;
  };

  // context: the object of the user-interface thread the outcome is handed
  // to (the window, which outlives this); progress: the window's bar.
  ConversionRunner(Window& window, QObject* context, ProgressBar& progress);
  ~ConversionRunner();
  ConversionRunner(const ConversionRunner&) = delete;
  ConversionRunner& operator=(const ConversionRunner&) = delete;

  // From the start of a conversion until the window is back.
  bool Running() const { return running_; }

  // The text conversion of request into path: the window locked at once;
  // once written, three beeps, the window back, then the records written.
  void StartText(ConversionRequest request, const std::string& path);

  // The output a grid conversion writes (nullopt: the user cancelled), and
  // the sink that writes it, made on the worker.
  using ChooseOutput = std::function<std::optional<std::string>()>;
  using MakeSink = std::function<SinkMaker(const std::string& output)>;
  // A grid conversion: the commands locked, the window planned (an error is
  // shown and the window comes back), the output chosen (cancelled: the
  // window comes back), then the edges hidden and the output shown while
  // request runs into makeSink's sink; once written, the window back, then
  // three beeps.
  void StartGrid(ConversionRequest request, const ChooseOutput& chooseOutput, const MakeSink& makeSink);

  // Stops a conversion still running and drops its unfinished output; the
  // window is left as it is (it is closing).
  void Stop() { job_.reset(); }

 private:
  void Start(ConversionRequest request, SinkMaker makeSink);
  // However a conversion ends, on the user-interface thread; null when it
  // ended before its worker started.
  void Ended(const ConversionOutcome* outcome);
  void Unlock();

  Window& window_;
  QObject* const context_;
  ProgressBar& progress_;
  std::unique_ptr<ConversionJob> job_;
  bool running_ = false;
  bool text_ = false;  // the one running is the text's
};

}  // namespace orolith
