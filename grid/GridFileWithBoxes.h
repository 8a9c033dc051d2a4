// The grid engine as the component behaves toward its user: what goes wrong
// while a grid is released ("No Unmapping File", "No Closing") is shown in
// error boxes through the dialog seam, on every open and close and when the
// object goes. The engine itself only records it.
#pragma once

#include "grid/GridFile.h"

namespace orolith {

class GridFileWithBoxes : public GridFile {
 public:
  ~GridFileWithBoxes() override;

  bool OpenGSGrid() override;
  void CloseGSGrid() override;

 private:
  void ShowCloseFailures();
};

}  // namespace orolith
