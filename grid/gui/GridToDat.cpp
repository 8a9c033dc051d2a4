// The component's XYZ export: the file is chosen in a save dialog, the lines
// are written by the engine (GridFile::WriteXyzFile), a beep says done.
#include "grid/gui/cmGSGrid.h"
#include "platform/Dialogs.h"

namespace orolith {

namespace {

// The name with its extension (what follows the last "." of the last path
// component) replaced by ext; a name without one gets ext added.
std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  const std::size_t dot = name.find_last_of("./");
  if (dot != std::string::npos && name[dot] == '.') return name.substr(0, dot) + ext;
  return name + ext;
}

}  // namespace

bool TGSGrid::GridToDatDlg() {
  FileDialogOptions options;
  options.filter = "ASCII Text File (*.txt)|*.txt|All Files|*.*";
  options.defaultExt = "txt";
  options.initialName = ChangeFileExt(GridName, ".txt");
  options.overwritePrompt = false;
  const auto chosen = CurrentDialogs().SaveFile(options);
  if (!chosen) return false;
  if (!WriteXyzFile(*chosen)) return false;
  CurrentDialogs().Beep();
  return true;
}

}  // namespace orolith
