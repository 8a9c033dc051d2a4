#include "platform/gui/Application.h"

#include "platform/Dialogs.h"
#include "platform/Interruption.h"

namespace orolith {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The window's conversions tell of a file size limit as of any failed write.
  FailWritesPastTheFileSizeLimit();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowUnhandledError(error);
  }
  return false;
}

void ShowUnhandledError(const std::exception& error) { CurrentDialogs().ErrorBox(error.what()); }

}  // namespace orolith
