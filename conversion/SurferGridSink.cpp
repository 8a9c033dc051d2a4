#include "conversion/SurferGridSink.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "grid/GridFileWriter.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

// The count samples at in as grid nodes, a no-data sample making a blank
// node; low, high and seen take in the values (seen all ones once one went
// by). Written with masks instead of branches, in 16 bits where it can be,
// so that it vectorises.
void DecodeNodeRow(const std::int16_t* in, std::int64_t count, std::int16_t noData, float* nodes,
                   std::int16_t& lowOut, std::int16_t& highOut, std::int16_t& seenOut) {
  constexpr std::uint32_t kBlankBits = std::bit_cast<std::uint32_t>(GridBlankStored);
  std::int16_t low = lowOut, high = highOut, seen = seenOut;
  for (std::int64_t j = 0; j < count; ++j) {
    const std::int16_t s = in[j];
    const auto keep = static_cast<std::int16_t>(-static_cast<std::int16_t>(s != noData));  // all ones for a value
    const auto keep32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(keep));
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(s));
    nodes[j] = std::bit_cast<float>((bits & keep32) | (kBlankBits & ~keep32));
    low = std::min(low, static_cast<std::int16_t>((s & keep) | (INT16_MAX & ~keep)));
    high = std::max(high, static_cast<std::int16_t>((s & keep) | (INT16_MIN & ~keep)));
    seen = static_cast<std::int16_t>(seen | keep);
  }
  lowOut = low;
  highOut = high;
  seenOut = seen;
}

void DecodeFloatRow(const float* in, std::int64_t count, float* nodes, GridHeightRange& range) {
  for (std::int64_t j = 0; j < count; ++j) {
    const float z = in[j];
    if (std::isnan(z)) {
      nodes[j] = GridBlankStored;
    } else {
      nodes[j] = z;
      range.Add(z);
    }
  }
}

}  // namespace

rcGridCape SurferGridCape(const GridGeometry& grid) {
  rcGridCape cape{};
  cape.NumCol = static_cast<std::uint16_t>(grid.ColCount());
  cape.NumRow = static_cast<std::uint16_t>(grid.RowCount());
  cape.StepX = grid.Cols.Spacing();
  cape.StepY = -grid.Rows.Spacing();
  if (cape.NumCol == 0 || cape.NumRow == 0) {
    // Nothing is written: the header keeps the edges as entered.
    cape.MinX = grid.Window.West;
    cape.MaxX = grid.Window.East;
    cape.MinY = grid.Window.South;
    cape.MaxY = grid.Window.North;
  } else {
    // Every reader places node (1, 1) at (MinX, MinY) and spaces the nodes
    // evenly up to (MaxX, MaxY): give it the positions of the nodes written.
    cape.MinX = grid.Cols.At(0);
    cape.MaxX = grid.Cols.At(grid.ColCount() - 1);
    cape.MaxY = grid.Rows.At(0);
    cape.MinY = grid.Rows.At(grid.RowCount() - 1);
  }
  return cape;
}

SurferGridSink::SurferGridSink(std::string path) : path_(std::move(path)) {}

SurferGridSink::~SurferGridSink() = default;

void SurferGridSink::Begin(const GridGeometry& grid) {
  if (grid.ColCount() > 32767 || grid.RowCount() > 32767)
    throw Error("A grid holds at most 32767 columns and 32767 rows: this one would have " +
                std::to_string(grid.ColCount()) + " columns and " + std::to_string(grid.RowCount()) + " rows" +
                (grid.Geographic() ? std::string() : " at a spacing of " + FormatGeneral(grid.Cols.Spacing(), '.')));
  rcGridCape header = SurferGridCape(grid);
  header.MinZ = 0.0;  // until the heights are known
  header.MaxZ = 0.0;
  try {
    out_ = std::make_unique<GridFileWriter>(path_, header);
  } catch (const FileError& e) {
    throw Error(std::string("Error Grid Initialization\n") + e.what());
  }
}

void SurferGridSink::WriteRows(RowSpan rows, const HeightBlock& heights) {
  const std::int64_t cols = heights.Cols();
  nodes_.resize(static_cast<std::size_t>(rows.Count * cols));
  // The file holds the southernmost row first.
  for (std::int64_t t = 0; t < rows.Count; ++t) {
    const std::int64_t from = rows.Count - 1 - t;
    float* to = nodes_.data() + t * cols;
    if (heights.Type() == HeightType::Int16)
      DecodeNodeRow(heights.Int16Row(from), cols, heights.NoDataCode(), to, low_, high_, seen_);
    else
      DecodeFloatRow(heights.Float32Row(from), cols, to, floats_);
  }
  out_->WriteNodes(nodes_.data(), nodes_.size());
}

void SurferGridSink::Finish() {
  GridHeightRange range = floats_;
  if (seen_) {
    range.Add(low_);
    range.Add(high_);
  }
  out_->Close(range.Min, range.Max);
}

}  // namespace orolith
