#include "cmGSGrid.h"

#include "platform/Dialogs.h"

namespace orolith {

namespace {

FileDialogOptions GridFileDialog(const std::string& title, bool overwritePrompt) {
  FileDialogOptions options;
  options.title = title;
  options.filter = "Golden Software Grid (*.grd)|*.grd|All Files|*.*";
  options.defaultExt = "grd";
  options.overwritePrompt = overwritePrompt;
  options.hideReadOnly = true;
  return options;
}

}  // namespace

TGSGrid::TGSGrid(QObject* owner) : QObject(owner), ownBarWidget_(std::make_unique<QProgressBar>()) {
  // Placed on no window: when a run makes it visible it must not appear as a
  // window of its own.
  ownBarWidget_->setAttribute(Qt::WA_DontShowOnScreen);
  ownBar_ = std::make_unique<WidgetProgressBar>(ownBarWidget_.get());
  SetProgressBar(ownBar_.get());
}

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
  switch (ID) {
    case 1:
      CurrentDialogs().WarningBox("Grid " + GridName + " can not be opened.");
      break;
    case 2:
      CurrentDialogs().WarningBox("Grid " + GridName + " is not GS Surfer 6 binar");
      break;
    default:
      break;
  }
}

}  // namespace orolith
