// The text conversion from a tile or a tile set to a text file, start to
// end, as the window's "To ASCII..." and orolith-convert --text run it: open
// the samples, turn the edges into the window, write the lines, release the
// samples. Nothing is shown: the front ends tell the user, with these texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "conversion/SelectionWindow.h"
#include "sources/TileSet.h"
#include "sources/TileSetReader.h"
#include "platform/Errors.h"
#include "platform/ProgressBar.h"

namespace orolith {

inline constexpr char kRowStepMustNotBeZero[] = "The row step must not be 0";
// "<records> records", the message that ends a conversion.
std::string RecordsMessage(std::int32_t records);

struct TextConversionRequest {
  // The tile (with the sample file to read) or the set; its box is the
  // header the edges are measured against.
  std::shared_ptr<const TileSet> Source;
  EdgeValues Edges;
  std::int32_t RowStep = 1;
  std::int32_t ColStep = 1;
  std::string OutputPath;
};

// Opens the samples (SamplesNotLoaded when they cannot be: no output file is
// touched; a single tile's before the edges are looked at, a set's tiles
// once the window says which), computes the window from the edges and
// writes the file as ExportAsciiFile does (its errors pass on); the samples
// are released on every way out, and a failure to release them goes to
// reportFailure before anything else leaves. Returns the number of lines
// written.
std::int32_t ConvertTileToText(const TextConversionRequest& request, ProgressBar* progress,
                               const std::function<void(const std::string&)>& reportFailure);

}  // namespace orolith
