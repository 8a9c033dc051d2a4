#include "app/GridExport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "grid/GridFileWriter.h"
#include "platform/Checked.h"
#include "platform/Errors.h"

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

GridExportOutcome RunGridExport(GridFile& grid, const GridExportPlan& plan, const std::string& tileFilePath,
                                TileSampleStore& samples, const std::atomic<bool>& stop) {
  const DemTileHeader& h = plan.Header;
  const SelectionWindow& w = plan.Window;
  const std::int32_t numRow = plan.Cape.NumRow, numCol = plan.Cape.NumCol;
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
    RequireWholeTileFile(tileFilePath, h.NumRow, h.NumCol);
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
    if (!samples.OpenTileSamplesFromEnd(tileFilePath)) {
      report(kCannotOpenFile);
      return end(GridExportResult::Failed);
    }
    RequireWholeTile(samples, h.NumRow, h.NumCol);

    if (progress) {
      progress->SetMin(0);
      progress->SetMax(numRow);
      progress->SetPosition(0);
      progress->SetVisible(true);
    }
    // The height range is kept in 16 bits while the rows go by, with a flag
    // for whether any value was seen; a window without any value keeps the
    // starting values 1e38 and -1e38.
    std::int16_t low = INT16_MAX, high = INT16_MIN, seen = 0;
    const std::int16_t noData = h.BrackCode;
    // Every node is written once, in the file's order: grid rows run south
    // to north, so grid row f is tile row FirstRow + NumRow - f. A no-data
    // sample makes a blank node. The rows go out in chunks of about a
    // megabyte.
    constexpr float kBlank = GridBlankStored;
    constexpr std::uint32_t kBlankBits = std::bit_cast<std::uint32_t>(kBlank);
    const std::int32_t chunkRows = std::max<std::int32_t>(1, (1 << 20) / std::max<std::int32_t>(numCol * 4, 1));
    std::vector<float> chunk(static_cast<std::size_t>(chunkRows) * static_cast<std::size_t>(numCol));
    for (std::int32_t f = 1; f <= numRow;) {
      const std::int32_t rows = std::min(chunkRows, numRow - f + 1);
      for (std::int32_t t = 0; t < rows; ++t, ++f) {
        if (stop.load(std::memory_order_relaxed)) return end(GridExportResult::Stopped);
        const std::int32_t r = w.FirstRow + numRow - f;
        // The window lies inside the tile and the file holds the whole tile
        // (both checked above), so the row's samples are read in place.
        const std::int64_t rowAt = 2 * (std::int64_t{h.NumCol} * (r - 1) + (w.FirstCol - 1));
        // Samples that cannot be read are samples that cannot be loaded,
        // whenever the load finds out.
        try {
          samples.WaitLoadedFrom(static_cast<std::size_t>(rowAt));
        } catch (const FileError&) {
          report(kCannotOpenFile);
          return end(GridExportResult::Failed);
        }
        const std::uint8_t* in = samples.Data() + rowAt;
        float* row = chunk.data() + static_cast<std::size_t>(t) * static_cast<std::size_t>(numCol);
        // Written with masks instead of branches, in 16 bits where it can
        // be, so that it vectorises.
        for (std::int32_t j = 0; j < numCol; ++j) {
          std::uint16_t raw;
          std::memcpy(&raw, in + 2 * j, 2);
          // Big-endian in the file, so the bytes swap on any host.
          const auto s = static_cast<std::int16_t>(std::endian::native == std::endian::little
                                                       ? static_cast<std::uint16_t>(raw << 8 | raw >> 8)
                                                       : raw);
          const auto keep = static_cast<std::int16_t>(-static_cast<std::int16_t>(s != noData));  // all ones for a value
          const auto keep32 = static_cast<std::uint32_t>(static_cast<std::int32_t>(keep));
          const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(s));
          row[j] = std::bit_cast<float>((bits & keep32) | (kBlankBits & ~keep32));
          low = std::min(low, static_cast<std::int16_t>((s & keep) | (INT16_MAX & ~keep)));
          high = std::max(high, static_cast<std::int16_t>((s & keep) | (INT16_MIN & ~keep)));
          seen = static_cast<std::int16_t>(seen | keep);
        }
        if (progress) progress->SetPosition(f);
      }
      out->WriteNodes(chunk.data(), static_cast<std::size_t>(rows) * static_cast<std::size_t>(numCol));
    }
    const double min = seen ? low : 1e38;
    const double max = seen ? high : -1e38;
    out->Close(min, max);
  } catch (const std::exception& e) {
    report(e.what());
    return end(GridExportResult::Failed);
  }
  return end(GridExportResult::Written);
}

}  // namespace orolith
