// Both conversions on a small tile made from the input:
//   header text, up to the first NUL byte (the header scan reads it);
//   4 x int16: the edges, in 1/16 sample steps from the tile's own edges;
//   int8 row step, int8 column step;
//   the rest: the sample file.
// Checked besides crashes: the tile's files are never changed, a refused
// text conversion keeps the old output, a finished one wrote as many lines
// as it counted, and a grid conversion that fails always says why.
#include <algorithm>
#include <filesystem>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/SelectionWindow.h"
#include "sources/TileHeader.h"
#include "sources/TileSet.h"
#include "sources/TileSetReader.h"
#include "platform/Checked.h"
#include "platform/Errors.h"

using namespace orolith;

namespace {

// Grids above this many nodes are not converted here: the grid is written
// whole with blanks before the samples are looked at, and a header that
// claims thousands of rows would only fill the disk.
constexpr std::int64_t kNodeBudget = 1 << 16;
const std::string kKeep = "an earlier output\r\n";

std::size_t CountLines(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
  return n;
}

// The four edges as the tile load sets them (north, south, west, east),
// each moved by its offset in 1/16 steps; false where the load itself
// would have failed.
bool MovedEdges(const DemTileHeader& header, const std::int16_t (&offsets)[4], float (&edges)[4]) {
  try {
    const Extended lat = header.UpperLeftLat, lon = header.UpperLeftLon;
    const Extended base[4] = {lat, checked::FSub(lat, checked::FMul(header.NumRow, header.StepLat)), lon,
                              checked::FAdd(checked::FMul(header.NumCol, header.StepLon), lon)};
    const double steps[4] = {header.StepLat, header.StepLat, header.StepLon, header.StepLon};
    for (int i = 0; i < 4; ++i)
      edges[i] = checked::ToSingle(checked::FAdd(base[i], checked::FMul(offsets[i] / 16.0L, steps[i])));
  } catch (const Error&) {
    return false;
  }
  return true;
}

// The text conversion, as the window runs it.
void CheckTextConversion(const std::shared_ptr<const TileSet>& source, const float (&edges)[4],
                         std::int8_t rowStep, std::int8_t colStep, bool wholeTile, bool hasSamples,
                         const std::string& textPath) {
  fuzz::WriteBytes(textPath, kKeep);
  TextSink sink(textPath, '.');
  const std::atomic<bool> stop{false};
  const ConversionOutcome outcome = RunConversion(
      {source, {edges[0], edges[1], edges[2], edges[3]}, TextSteps{rowStep, colStep}, {}}, sink, nullptr, stop);
  const bool finished = outcome.Result == ConversionResult::Written;
  const std::string out = fuzz::ReadBytes(textPath);
  if (!finished && outcome.Errors.empty()) fuzz::Fail("a failed text conversion said nothing");
  if (finished && CountLines(out) != static_cast<std::size_t>(outcome.Records))
    fuzz::Fail("the record count differs from the lines written");
  if (!finished && out != kKeep) fuzz::Fail("a failed text conversion touched the output");
  if (!wholeTile && finished) fuzz::Fail("a short sample file was converted");
  if (hasSamples && wholeTile && !outcome.Errors.empty() && outcome.Errors.front() == kCannotOpenFile)
    fuzz::Fail("a sample file with bytes could not be opened");
}

// The grid conversion, as the window's worker runs it.
void CheckGridConversion(const std::shared_ptr<const TileSet>& source, const float (&edges)[4], bool wholeTile,
                         const std::string& gridPath) {
  const ConversionRequest request{source, {edges[0], edges[1], edges[2], edges[3]}, std::nullopt, {}};
  std::int64_t nodes = 0;
  try {
    const GridGeometry grid = PlanConversion(request).Grid;
    nodes = grid.RowCount() * grid.ColCount();
  } catch (const Error&) {
    return;
  }
  if (nodes > kNodeBudget) return;
  SurferGridSink sink(gridPath);
  const std::atomic<bool> stop{false};
  const ConversionOutcome outcome = RunConversion(request, sink, nullptr, stop);
  if (outcome.Result == ConversionResult::Failed && outcome.Errors.empty())
    fuzz::Fail("a failed grid conversion said nothing");
  if (outcome.Result == ConversionResult::Written) {
    if (!wholeTile) fuzz::Fail("a grid was written from a short sample file");
    if (fuzz::ReadBytes(gridPath).size() != static_cast<std::size_t>(56 + 4 * nodes))
      fuzz::Fail("the grid file has the wrong size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string headerText(input.substr(0, nul));
  fuzz::Bytes rest(data + (nul == std::string_view::npos ? size : nul + 1),
                   nul == std::string_view::npos ? 0 : size - nul - 1);
  std::int16_t offsets[4];
  for (auto& o : offsets) o = rest.Take<std::int16_t>();
  const std::int8_t rowStep = rest.Take<std::int8_t>();
  const std::int8_t colStep = rest.Take<std::int8_t>();
  const std::string samplesBytes(rest.Rest());

  const std::string dir = fuzz::ScratchDir() + "/T";
  static const bool made = [&] {
    std::filesystem::create_directories(dir);
    return true;
  }();
  (void)made;
  const std::string hdrPath = dir + "/T.hdr", demPath = dir + "/T.dem";
  fuzz::WriteBytes(hdrPath, headerText);
  fuzz::WriteBytes(demPath, samplesBytes);

  DemTileHeader header;
  try {
    ReadTileHeader(hdrPath, header);
  } catch (const Error&) {
    return 0;
  }
  float edges[4];
  if (!MovedEdges(header, offsets, edges)) return 0;

  const bool wholeTile =
      static_cast<std::int64_t>(samplesBytes.size()) >= std::int64_t{2} * header.NumRow * header.NumCol;
  const std::shared_ptr<const TileSet> source = TileSet::SingleTile(header, demPath);
  CheckTextConversion(source, edges, rowStep, colStep, wholeTile, !samplesBytes.empty(),
                      fuzz::ScratchDir() + "/out.txt");
  CheckGridConversion(source, edges, wholeTile, fuzz::ScratchDir() + "/out.grd");

  if (fuzz::ReadBytes(demPath) != samplesBytes || fuzz::ReadBytes(hdrPath) != headerText)
    fuzz::Fail("a conversion changed the tile");
  return 0;
}
