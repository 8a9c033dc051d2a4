// The application object. An error that escapes an event handler is shown in
// an error box and the event loop goes on with the next event; a write past
// the file size limit fails as any write may (FailWritesPastTheFileSizeLimit).
#pragma once

#include <QApplication>

namespace orolith {

class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an escaped error the way the event loop does; also used where Qt
// calls our code outside notify() (queued calls, timers of our own).
void ShowUnhandledError(const std::exception& error);

// Wraps a handler that Qt calls from its own signal code (menu commands,
// combo box changes): an error is shown as the event loop would show it,
// instead of unwinding through Qt's frames.
template <typename Handler>
auto Guarded(Handler handler) {
  return [handler](auto&&...) {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowUnhandledError(error);
    }
  };
}

}  // namespace orolith
