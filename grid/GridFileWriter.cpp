/*
 * Writes a new grid file in one pass through an OutputFile. The constructor writes the header,
 * WriteNodes appends encoded runs of nodes and counts them, and Close checks that count, patches
 * the height range into the header only when it changed, then closes.
 */
#include "grid/GridFileWriter.h"

#include <bit>
#include <cstring>

#include "platform/Errors.h"

namespace orolith {

GridFileWriter::GridFileWriter(const std::string& path, const rcGridCape& cape) : file_(path), cape_(cape) {
  unsigned char header[gridfile::HeaderSize];
  std::memcpy(header, gridfile::Id, gridfile::IdSize);
  gridfile::EncodeCapeBlock(cape, header + gridfile::CapeOffset);
  file_.Write(header, sizeof header);
}

void GridFileWriter::WriteNodes(const float* data, std::size_t count) {
  file_.Write(gridfile::EncodeNodes(data, count, bytes_), count * gridfile::NodeSize);
  written_ += count;
}

void GridFileWriter::Close(double MinZ, double MaxZ) {
  // Widened to 64 bits so that large counts, such as 50000 by 50000 (2.5e9 nodes), do not
  // overflow.
  const std::uint64_t nodes = std::uint64_t{cape_.NumCol} * cape_.NumRow;
  if (written_ != nodes)
    throw Error("Grid " + file_.Path() + " is incomplete: " + std::to_string(written_) + " of " +
                std::to_string(nodes) + " nodes written");
  // Compared as stored, so that the range of a new grid costs no seek.
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // A bit comparison treats a NaN as equal to itself and tells -0 from +0, which == would not.
  if (bits(MinZ) != bits(cape_.MinZ) || bits(MaxZ) != bits(cape_.MaxZ)) {
    unsigned char range[16];
    gridfile::PutF64(range, MinZ);
    gridfile::PutF64(range + 8, MaxZ);
    file_.WriteAt(range, sizeof range, gridfile::CapeOffset + gridfile::MinZOffsetInCape);
  }
  file_.Close();
}

}  // namespace orolith
