// Orolith: cuts a latitude/longitude window out of an elevation tile and
// writes it as text or as a binary grid.
#include <QLocale>

#include "Main.h"
#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"
#include "platform/gui/QtDialogs.h"

int main(int argc, char** argv) {
  orolith::Application app(argc, argv);
  app.setApplicationName("Orolith");
  app.setApplicationDisplayName("Orolith");
  // Numbers are shown with the user's decimal separator, read once here.
  const QString point = QLocale::system().decimalPoint();
  orolith::SetDecimalSeparator(point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.');
  orolith::QtDialogs dialogs;
  orolith::SetDialogs(&dialogs);
  orolith::TForm1 form;
  form.show();
  const int code = app.exec();
  orolith::SetDialogs(nullptr);
  return code;
}
