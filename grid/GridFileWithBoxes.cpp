#include "grid/GridFileWithBoxes.h"

#include "platform/Dialogs.h"

namespace orolith {

GridFileWithBoxes::~GridFileWithBoxes() {
  // Closed here, while this class's boxes can still be shown.
  try {
    GridFileWithBoxes::CloseGSGrid();
  } catch (...) {
  }
}

bool GridFileWithBoxes::OpenGSGrid() {
  // A failed mapped open releases what it had made, which may fail too.
  const bool opened = GridFile::OpenGSGrid();
  ShowCloseFailures();
  return opened;
}

void GridFileWithBoxes::CloseGSGrid() {
  GridFile::CloseGSGrid();
  ShowCloseFailures();
}

void GridFileWithBoxes::ShowCloseFailures() {
  for (const std::string& text : TakeCloseFailures()) CurrentDialogs().ErrorBox(text);
}

}  // namespace orolith
