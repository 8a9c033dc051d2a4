// How a conversion shows how far it has come and learns that it is to stop:
// one contract for every conversion, whatever shows the bar (the window's
// progress bar through its relay, the tools' terminal bar, nothing).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/Errors.h"
#include "platform/ProgressBar.h"

namespace orolith {

// Raised where a conversion notices it was asked to stop; the run then ends
// Stopped and leaves no output.
class ConversionStopped : public Error {
 public:
  ConversionStopped() : Error("stopped") {}
};

class ConversionProgress {
 public:
  // bar may be null (nothing shown); stop is looked at as the rows go by.
  ConversionProgress(ProgressBar* bar, const std::atomic<bool>& stop) : bar_(bar), stop_(stop) {}
  // The bar is hidden however the conversion ends (Hide).
  ~ConversionProgress() { Hide(); }
  ConversionProgress(const ConversionProgress&) = delete;
  ConversionProgress& operator=(const ConversionProgress&) = delete;

  // Maps the rows written to the bar's position, 0 .. maximum.
  using Scale = std::function<int(std::int64_t rowsDone)>;
  // Shows the bar at 0 of maximum; rows done then stand at scale(rows), or
  // at rows themselves without a scale.
  void Show(int maximum, Scale scale = nullptr);
  // After each row: the bar moves on, and ConversionStopped is raised when
  // the conversion is to stop.
  void RowsDone(std::int64_t rows) {
    ShowRows(rows);
    CheckStop();
  }
  // The bar alone, for code that must not be unwound through (GDAL's
  // callbacks): rows done, or for a writer that counts its own way the
  // share done of 1.
  void ShowRows(std::int64_t rows);
  void ShowFraction(double done);
  bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }
  // Raises ConversionStopped when the conversion is to stop.
  void CheckStop() const {
    if (StopAsked()) throw ConversionStopped();
  }
  void Hide();

 private:
  ProgressBar* bar_;
  const std::atomic<bool>& stop_;
  Scale scale_;
  int maximum_ = 0;
  int shown_ = -1;
  bool visible_ = false;
  bool hidden_ = false;
};

}  // namespace orolith
