// Where a conversion's grid goes: the text, the Surfer 6 grid, a raster
// written through GDAL. A sink writes its output whole from a grid reader
// and puts it in place only when it is complete: on every other way out an
// earlier file of its name stays as it was.
#pragma once

#include <cstdint>

#include "conversion/ConversionProgress.h"
#include "conversion/Grid.h"

namespace orolith {

class Sink {
 public:
  virtual ~Sink() = default;
  // Writes grid into the output, telling progress of the rows written.
  // Failures raise an Error with the message for the user (FileError
  // naming the file for the output's own), ConversionStopped a stop.
  virtual void Write(GridReader& grid, ConversionProgress& progress) = 0;
  // Records written, for a sink that counts them (the text's lines).
  virtual std::int64_t Records() const { return 0; }
};

enum class RowOrder { NorthFirst, SouthFirst };

// A sink that takes the grid's rows once each, in the order its file holds
// them: the conversions' one block loop, which reads the grid a block of
// rows at a time (BlockRows) and hands each block on.
class RowSink : public Sink {
 public:
  void Write(GridReader& grid, ConversionProgress& progress) final;

 protected:
  virtual RowOrder Order() const { return RowOrder::NorthFirst; }
  // Before any row: the output begun (FileError when it cannot be).
  virtual void Begin(const GridGeometry& grid) = 0;
  // Rows rows.First .. of the grid, north to south within the block; the
  // blocks come in Order().
  virtual void WriteRows(RowSpan rows, const HeightBlock& heights) = 0;
  // After the last row: the output completed and put in place.
  virtual void Finish() = 0;
};

// The memory one block of heights may take, whatever the sink: big enough
// that reads and writes go in large pieces, small enough to stay in the
// processor's caches.
inline constexpr std::int64_t kBlockBytes = std::int64_t{1} << 20;

// Rows a block of grid holds: as many as kBlockBytes of its heights take,
// at least one.
std::int64_t BlockRows(const GridGeometry& grid);

}  // namespace orolith
