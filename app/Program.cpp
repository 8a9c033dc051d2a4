// Orolith: cuts a latitude/longitude window out of an elevation tile and
// writes it as text or as a binary grid.
#include "Main.h"
#include "platform/Locale.h"
#include "platform/gui/Application.h"
#include "platform/gui/QtDialogs.h"

int main(int argc, char** argv) {
  orolith::Application app(argc, argv);
  app.setApplicationName("Orolith");
  app.setApplicationDisplayName("Orolith");
  // Numbers are shown with the user's decimal separator, read once here.
  orolith::UseLocaleDecimalSeparator();
  orolith::QtDialogs dialogs;
  orolith::SetDialogs(&dialogs);
  orolith::TForm1 form;
  form.show();
  const int code = app.exec();
  orolith::SetDialogs(nullptr);
  return code;
}
