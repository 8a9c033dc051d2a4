#include "app/GridExport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/GridFileWriter.h"
#include "platform/ByteOrder.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/ProgressBar.h"

namespace orolith {

GridExportPlan PlanGridExport(const DemTileHeader& header, const EdgeValues& edges) {
  GridExportPlan plan;
  plan.Header = header;
  SelectionWindow& w = plan.Window;
  w = ComputeSelectionWindow(header, edges.seLat1, edges.seLat2, edges.seLon1, edges.seLon2);
  // An inverted window is a range error, before anything is clamped.
  checked::Range<std::uint16_t>(std::int32_t{w.LastCol} - w.FirstCol);
  checked::Range<std::uint16_t>(std::int32_t{w.LastRow} - w.FirstRow);

  // Only samples that exist are read: the last index is at most one past the tile.
  const std::int32_t numRow = header.NumRow, numCol = header.NumCol;
  if (w.FirstRow > numRow || w.FirstCol > numCol)
    throw Error("The selected window lies beyond the tile: it holds no sample");
  if (w.LastRow > numRow + 1) w.LastRow = static_cast<std::uint16_t>(numRow + 1);
  if (w.LastCol > numCol + 1) w.LastCol = static_cast<std::uint16_t>(numCol + 1);

  rcGridCape& cape = plan.Cape;
  cape.NumCol = static_cast<std::uint16_t>(w.LastCol - w.FirstCol);
  cape.NumRow = static_cast<std::uint16_t>(w.LastRow - w.FirstRow);
  cape.StepX = header.StepLon;
  cape.StepY = header.StepLat;
  if (cape.NumCol == 0 || cape.NumRow == 0) {
    // Nothing is written: the header keeps the edges as entered.
    cape.MinX = edges.seLon1;
    cape.MaxX = edges.seLon2;
    cape.MinY = edges.seLat2;
    cape.MaxY = edges.seLat1;
  } else {
    // Every reader places node (1, 1) at (MinX, MinY) and spaces the nodes
    // evenly up to (MaxX, MaxY): give it the positions of the samples written.
    cape.MinX = ColumnLongitude(header, w.FirstCol);
    cape.MaxX = ColumnLongitude(header, w.LastCol - 1);
    cape.MaxY = RowLatitude(header, w.FirstRow);
    cape.MinY = RowLatitude(header, w.LastRow - 1);
  }
  return plan;
}

namespace {

// The heights of the samples decoded so far, in 16 bits for the vector code;
// seen is all ones once a value went by.
struct SampleHeights {
  std::int16_t low = INT16_MAX;
  std::int16_t high = INT16_MIN;
  std::int16_t seen = 0;

  GridHeightRange Range() const {
    GridHeightRange range;
    if (seen) {
      range.Min = low;
      range.Max = high;
    }
    return range;
  }
};

// The count big-endian samples at in as grid nodes, a no-data sample making
// a blank node; heights takes in the values. Written with masks instead of
// branches, in 16 bits where it can be, so that it vectorises.
void DecodeNodeRow(const std::uint8_t* in, std::int32_t count, std::int16_t noData, float* nodes,
                   SampleHeights& heights) {
  constexpr std::uint32_t kBlankBits = std::bit_cast<std::uint32_t>(GridBlankStored);
  std::int16_t low = heights.low, high = heights.high, seen = heights.seen;
  for (std::int32_t j = 0; j < count; ++j) {
    const auto s = LoadBigEndian<std::int16_t>(in + 2 * j);
    const auto keep = static_cast<std::int16_t>(-static_cast<std::int16_t>(s != noData));  // all ones for a value
    const auto keep32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(keep));
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(s));
    nodes[j] = std::bit_cast<float>((bits & keep32) | (kBlankBits & ~keep32));
    low = std::min(low, static_cast<std::int16_t>((s & keep) | (INT16_MAX & ~keep)));
    high = std::max(high, static_cast<std::int16_t>((s & keep) | (INT16_MIN & ~keep)));
    seen = static_cast<std::int16_t>(seen | keep);
  }
  heights = {low, high, seen};
}

void ShowProgress(ProgressBar* progress, std::int32_t rows) {
  if (!progress) return;
  progress->SetMin(0);
  progress->SetMax(rows);
  progress->SetPosition(0);
  progress->SetVisible(true);
}

enum class RowsEnd { Written, Stopped, SamplesLost };

// The plan's nodes into out, grid row 1 (the southernmost) first, in chunks
// of about a megabyte, each row as soon as its samples are loaded; heights
// takes in the values. The window lies inside the tile and the samples hold
// the whole tile (both checked before), so every row is read in place.
RowsEnd WriteNodeRows(GridFileWriter& out, const GridExportPlan& plan, TileSampleStore& samples,
                      const std::atomic<bool>& stop, ProgressBar* progress, SampleHeights& heights) {
  const DemTileHeader& h = plan.Header;
  const SelectionWindow& w = plan.Window;
  const std::int32_t numRow = plan.Cape.NumRow, numCol = plan.Cape.NumCol;
  const std::int32_t chunkRows = std::max<std::int32_t>(1, (1 << 20) / std::max<std::int32_t>(numCol * 4, 1));
  std::vector<float> chunk(static_cast<std::size_t>(chunkRows) * static_cast<std::size_t>(numCol));
  for (std::int32_t f = 1; f <= numRow;) {
    const std::int32_t rows = std::min(chunkRows, numRow - f + 1);
    for (std::int32_t t = 0; t < rows; ++t, ++f) {
      if (stop.load(std::memory_order_relaxed)) return RowsEnd::Stopped;
      const std::int32_t r = w.FirstRow + numRow - f;  // the tile row of grid row f
      const std::int64_t rowAt = 2 * (std::int64_t{h.NumCol} * (r - 1) + (w.FirstCol - 1));
      try {
        samples.WaitLoadedFrom(static_cast<std::size_t>(rowAt));
      } catch (const FileError&) {
        return RowsEnd::SamplesLost;
      }
      float* const nodes = chunk.data() + static_cast<std::size_t>(t) * static_cast<std::size_t>(numCol);
      DecodeNodeRow(samples.Data() + rowAt, numCol, h.BrackCode, nodes, heights);
      if (progress) progress->SetPosition(f);
    }
    out.WriteNodes(chunk.data(), static_cast<std::size_t>(rows) * static_cast<std::size_t>(numCol));
  }
  return RowsEnd::Written;
}

}  // namespace

GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::string& samplePath,
                                TileSampleStore& samples, const std::atomic<bool>& stop) {
  const DemTileHeader& h = plan.Header;
  ProgressBar* const progress = grid.ProgressBar();
  grid.Cape = plan.Cape;

  GridExportOutcome outcome;
  auto report = [&outcome](const std::string& text) { outcome.Errors.push_back(text); };
  // Every way out: the samples released, the bar hidden. The grid file, if
  // not complete, is dropped by its writer, leaving an earlier file as it was.
  auto end = [&](GridExportResult result) {
    if (samples.IsOpen())
      for (const std::string& failure : samples.CloseTileSamples()) report(failure);
    if (progress) progress->SetVisible(false);
    outcome.Result = result;
    return outcome;
  };

  try {
    // A sample file that is plainly too short is refused before the grid
    // file is begun.
    RequireWholeTileFile(samplePath, h.NumRow, h.NumCol);
    rcGridCape header = plan.Cape;
    header.MinZ = 0.0;  // until the heights are known
    header.MaxZ = 0.0;
    std::optional<GridFileWriter> out;
    try {
      out.emplace(grid.GridName, header);
    } catch (const FileError& e) {
      report(std::string("Error Grid Initialization\n") + e.what());
      return end(GridExportResult::Failed);
    }
    // Grid rows run south to north: the samples arrive from the end of the
    // file while the first rows are already being written.
    if (!samples.OpenTileSamplesFromEnd(samplePath)) {
      report(kCannotOpenFile);
      return end(GridExportResult::Failed);
    }
    RequireWholeTile(samples, h.NumRow, h.NumCol);
    ShowProgress(progress, plan.Cape.NumRow);
    SampleHeights heights;
    switch (WriteNodeRows(*out, plan, samples, stop, progress, heights)) {
      case RowsEnd::Written:
        break;
      case RowsEnd::Stopped:
        return end(GridExportResult::Stopped);
      case RowsEnd::SamplesLost:
        // Samples that cannot be read are samples that cannot be loaded,
        // whenever the load finds out.
        report(kCannotOpenFile);
        return end(GridExportResult::Failed);
    }
    const GridHeightRange range = heights.Range();
    out->Close(range.Min, range.Max);
  } catch (const std::exception& e) {
    report(e.what());
    return end(GridExportResult::Failed);
  }
  return end(GridExportResult::Written);
}

}  // namespace orolith
