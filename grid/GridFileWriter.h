// A new grid file written front to back in one pass, each node once: the
// header, then the nodes in the file's order (row 1, the southernmost, first,
// each row west to east). The height range, known only at the end, goes into
// the header then. The file replaces an earlier one of its name only when
// complete (OutputFile): a writer given up, or failing, leaves that file as
// it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grid/GSGridTypes.h"
#include "platform/OutputFile.h"

namespace orolith {

class GridFileWriter {
 public:
  // Opens the way to path and writes the header: cape's counts and bounds,
  // its MinZ and MaxZ for now. FileError "Can not create <path>: ..." when
  // the file cannot be made, "Can not write <path>: ..." for the header.
  GridFileWriter(const std::string& path, const rcGridCape& cape);

  // Writes the next count nodes, the same bytes as SetNode's.
  void WriteNodes(const float* data, std::size_t count);

  // Puts MinZ and MaxZ into the header (where they differ from the ones
  // written first), closes the file and puts it in place. Raises Error when
  // nodes are missing, and the file's own failures as FileError.
  void Close(double MinZ, double MaxZ);

 private:
  OutputFile file_;
  rcGridCape cape_;
  std::uint64_t written_ = 0;
  std::vector<unsigned char> bytes_;  // the nodes' encoding, on hosts that need one
};

}  // namespace orolith
