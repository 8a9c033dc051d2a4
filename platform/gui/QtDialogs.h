// The real dialogs: Qt's file dialogs, input dialogs and message boxes.
#pragma once

#include <functional>

#include <QString>

#include "platform/Dialogs.h"

class QDialog;
class QWidget;

namespace orolith {

class QtDialogs : public Dialogs {
 public:
  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& initial) override;
  std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& prompt,
                                        const std::vector<std::string>& items) override;
  void ErrorBox(const std::string& text) override;
  void WarningBox(const std::string& text) override;
  void MessageBox(const std::string& text) override;
  void Beep() override;
};

// "Text|*.txt|All Files|*.*" -> "Text (*.txt);;All Files (*.*)"
QString ToQtFilter(const std::string& filter);

// Shows a dialog modally and returns its result. Tests replace the runner to
// look at the dialog and close it without an event loop of its own.
using ModalRunner = std::function<int(QDialog&)>;
int ExecModal(QDialog& dialog);
void SetModalRunner(ModalRunner runner);  // empty: QDialog::exec

}  // namespace orolith
