// The text conversion from a tile directory to a text file, start to end, as
// the window's "To ASCII..." and orolith-convert --text run it: load the
// samples, turn the edges into the window, write the lines, release the
// samples. Nothing is shown: the front ends tell the user, with these texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/TileEdges.h"
#include "app/TileHeader.h"
#include "app/TileSamples.h"
#include "platform/Errors.h"
#include "platform/ProgressBar.h"

namespace orolith {

inline constexpr char kRowStepMustNotBeZero[] = "The row step must not be 0";
// "<records> records", the message that ends a conversion.
std::string RecordsMessage(std::int32_t records);

// The samples could not be loaded; nothing was written.
class SamplesNotLoaded : public Error {
 public:
  SamplesNotLoaded() : Error(kCannotOpenFile) {}
};

struct TextConversionRequest {
  DemTileHeader Header;
  EdgeValues Edges;
  std::int32_t RowStep = 1;
  std::int32_t ColStep = 1;
  std::string TileFilePath;  // the sample file
  std::string OutputPath;
};

// Loads the samples (SamplesNotLoaded when they cannot be: no output file is
// touched), computes the window from the edges and writes the file as
// ExportAsciiFile does (its errors pass on); the samples are released on
// every way out, and a failure to release them goes to reportFailure before
// anything else leaves. Returns the number of lines written.
std::int32_t ConvertTileToText(const TextConversionRequest& request, ProgressBar* progress,
                               const std::function<void(const std::string&)>& reportFailure);

}  // namespace orolith
