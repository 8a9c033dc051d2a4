#include "conversion/GridExport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "grid/GridFileWriter.h"
#include "sources/TileSetReader.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/ProgressBar.h"

namespace orolith {

GridExportPlan PlanGridExport(std::shared_ptr<const TileSet> source, const EdgeValues& edges) {
  GridExportPlan plan;
  const TileSet& set = *source;
  plan.Source = std::move(source);
  const DemTileHeader& header = plan.Header = set.Box();
  SelectionWindow& w = plan.Window;
  w = ComputeSelectionWindow(header, edges.seLat1, edges.seLat2, edges.seLon1, edges.seLon2, set.Limits());
  // An inverted window is a range error, before anything is clamped.
  if (w.LastCol < w.FirstCol || w.LastRow < w.FirstRow) throw RangeCheckError();

  // Only samples that exist are read: the last index is at most one past the
  // box, or round the globe one turn past the first.
  const std::int64_t numRow = header.NumRow, numCol = header.NumCol;
  if (w.FirstRow > numRow || (!set.Wraps() && w.FirstCol > numCol))
    throw Error("The selected window lies beyond the tile: it holds no sample");
  w.LastRow = std::min(w.LastRow, numRow + 1);
  w.LastCol = std::min(w.LastCol, set.Wraps() ? w.FirstCol + set.TurnCols() : numCol + 1);
  const std::int64_t cols = w.LastCol - w.FirstCol, rows = w.LastRow - w.FirstRow;
  if (cols > kMaxGridSide || rows > kMaxGridSide)
    throw Error("A grid holds at most " + std::to_string(kMaxGridSide) + " columns and " +
                std::to_string(kMaxGridSide) + " rows: the selected window has " + std::to_string(cols) +
                " columns and " + std::to_string(rows) + " rows");

  rcGridCape& cape = plan.Cape;
  cape.NumCol = static_cast<std::uint16_t>(cols);
  cape.NumRow = static_cast<std::uint16_t>(rows);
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

GridExportPlan PlanGridExport(const DemTileHeader& header, const EdgeValues& edges) {
  return PlanGridExport(TileSet::SingleTile(header, ""), edges);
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

// The count samples at in as grid nodes, a no-data sample making a blank
// node; heights takes in the values. Written with masks instead of
// branches, in 16 bits where it can be, so that it vectorises.
void DecodeNodeRow(const std::int16_t* in, std::int64_t count, std::int16_t noData, float* nodes,
                   SampleHeights& heights) {
  constexpr std::uint32_t kBlankBits = std::bit_cast<std::uint32_t>(GridBlankStored);
  std::int16_t low = heights.low, high = heights.high, seen = heights.seen;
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
// of about a megabyte, each read through reader as one block of box rows,
// north to south; heights takes in the values. A tile that cannot be read
// leaves its reason in why.
RowsEnd WriteNodeRows(GridFileWriter& out, const GridExportPlan& plan, TileSetReader& reader,
                      const std::atomic<bool>& stop, ProgressBar* progress, SampleHeights& heights,
                      std::string& why) {
  const SelectionWindow& w = plan.Window;
  const std::int64_t numRow = plan.Cape.NumRow, numCol = plan.Cape.NumCol;
  const std::int16_t noData = plan.Header.BrackCode;
  const std::int64_t chunkRows = std::max<std::int64_t>(1, (1 << 20) / std::max<std::int64_t>(numCol * 4, 1));
  const std::size_t chunkSize = static_cast<std::size_t>(chunkRows * numCol);
  std::vector<std::int16_t> samples(chunkSize);
  std::vector<float> chunk(chunkSize);
  for (std::int64_t f = 1; f <= numRow;) {
    if (stop.load(std::memory_order_relaxed)) return RowsEnd::Stopped;
    const std::int64_t rows = std::min(chunkRows, numRow - f + 1);
    const std::int64_t northernmost = w.FirstRow + numRow - (f + rows - 1);  // box row of the chunk's last grid row
    try {
      reader.Read({northernmost - 1, w.FirstCol - 1, rows, numCol}, samples.data());
    } catch (const SampleReadError& e) {
      why = e.what();
      return RowsEnd::SamplesLost;
    }
    for (std::int64_t t = 0; t < rows; ++t, ++f) {
      if (stop.load(std::memory_order_relaxed)) return RowsEnd::Stopped;
      DecodeNodeRow(samples.data() + (rows - 1 - t) * numCol, numCol, noData, chunk.data() + t * numCol, heights);
      if (progress) progress->SetPosition(static_cast<int>(f));
    }
    out.WriteNodes(chunk.data(), static_cast<std::size_t>(rows * numCol));
  }
  return RowsEnd::Written;
}

}  // namespace

GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::atomic<bool>& stop) {
  const TileSet& source = *plan.Source;
  const SelectionWindow& w = plan.Window;
  ProgressBar* const progress = grid.ProgressBar();
  grid.Cape = plan.Cape;
  TileSetReader reader(plan.Source);

  GridExportOutcome outcome;
  auto report = [&outcome](const std::string& text) { outcome.Errors.push_back(text); };
  // Every way out: the samples closed, the bar hidden. The grid file, if not
  // complete, is dropped by its writer, leaving an earlier file as it was.
  auto end = [&](GridExportResult result) {
    for (const std::string& failure : reader.Close()) report(failure);
    if (progress) progress->SetVisible(false);
    outcome.Result = result;
    return outcome;
  };
  // A single tile's samples that cannot be had say what they always said.
  auto unreadable = [&](const std::string& why) {
    report(source.IsSingleTile() ? std::string(kCannotOpenFile) : why);
    return end(GridExportResult::Failed);
  };

  try {
    // Samples that cannot be opened, or a file plainly too short, are
    // refused before the grid file is begun.
    if (!reader.Open({w.FirstRow - 1, w.FirstCol - 1, plan.Cape.NumRow, plan.Cape.NumCol}))
      return unreadable(reader.OpenFailure());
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
    ShowProgress(progress, plan.Cape.NumRow);
    SampleHeights heights;
    std::string why;
    switch (WriteNodeRows(*out, plan, reader, stop, progress, heights, why)) {
      case RowsEnd::Written:
        break;
      case RowsEnd::Stopped:
        return end(GridExportResult::Stopped);
      case RowsEnd::SamplesLost:
        return unreadable(why);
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
