/*
 * Connects TGSGrid to the platform dialogs. The constructor makes the component's own bar the
 * current progress bar. The destructor closes any open grid before clearing it. The file dialogs
 * set GridName from the file chosen, and the open dialog then opens that grid.
 */
#include "grid/gui/cmGSGrid.h"

#include "platform/Dialogs.h"

namespace orolith {

namespace {

FileDialogOptions GridFileDialog(const std::string& title, bool overwritePrompt) {
  FileDialogOptions options;
  options.title = title;
  options.folderKey = overwritePrompt ? "GridSave" : "GridOpen";
  options.filter = "Golden Software Grid (*.grd)|*.grd|All Files|*.*";
  options.defaultExt = "grd";
  options.overwritePrompt = overwritePrompt;
  options.hideReadOnly = true;
  return options;
}

}  // namespace

// pbOwnBar is a member, built before this body runs, so its address is valid here.
TGSGrid::TGSGrid(QObject* owner) : QObject(owner) { SetProgressBar(&pbOwnBar); }

TGSGrid::~TGSGrid() {
  // Close before the bar goes, so nothing can reach a destroyed bar.
  try {
    CloseGSGrid();
  } catch (...) {
  }
  SetProgressBar(nullptr);
}

bool TGSGrid::SaveGSGridDlg(const std::string& Title) {
  auto chosen = CurrentDialogs().SaveFile(GridFileDialog(Title, true));
  if (!chosen) return false;
  GridName = *chosen;
  return true;
}

bool TGSGrid::OpenGSGridDlg(const std::string& Title) {
  auto chosen = CurrentDialogs().OpenFile(GridFileDialog(Title, false));
  if (!chosen) return false;
  GridName = *chosen;
  return OpenGSGrid();
}

void TGSGrid::ErrorMessage(int ID) {
  const std::string text = ErrorMessageText(ID);
  // IDs with no text show no box.
  if (!text.empty()) CurrentDialogs().WarningBox(text);
}

}  // namespace orolith
