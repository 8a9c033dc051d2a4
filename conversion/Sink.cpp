/*
 * Runs the block loop every row sink shares: Begin, then blocks of at most kBlockBytes read in the
 * sink's order and passed to WriteRows, with a stop check before each, then Finish.
 */
#include "conversion/Sink.h"

#include <algorithm>

namespace orolith {

std::int64_t BlockRows(const GridGeometry& grid) {
  const std::int64_t bytes = grid.Type == HeightType::Int16 ? 2 : 4;
  return std::max<std::int64_t>(1, kBlockBytes / std::max<std::int64_t>(grid.ColCount() * bytes, 1));
}

void RowSink::Write(GridReader& grid, ConversionProgress& progress) {
  const GridGeometry& geometry = grid.Geometry();
  Begin(geometry);
  const std::int64_t rows = geometry.RowCount();
  const std::int64_t blockRows = BlockRows(geometry);
  const bool southFirst = Order() == RowOrder::SouthFirst;
  HeightBlock block;
  for (std::int64_t done = 0; done < rows;) {
    progress.CheckStop();
    const std::int64_t count = std::min(blockRows, rows - done);
    // South first, with 10 rows and blocks of 4, the spans are rows 6..9, then 2..5, then 0..1.
    const RowSpan span{southFirst ? rows - done - count : done, count};
    grid.Read(span, block);
    WriteRows(span, block);
    // Row by row, as the bar always moved.
    for (const std::int64_t end = done + count; done < end;) progress.RowsDone(++done);
  }
  Finish();
}

}  // namespace orolith
