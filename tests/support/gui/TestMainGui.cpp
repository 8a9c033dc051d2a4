// The main of the test binaries that drive widgets: a real application object
// on the offscreen platform, so widgets can be created without a display.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  orolith::Application app(argc, argv);
  app.setApplicationDisplayName("Orolith");
  orolith::SetDecimalSeparator('.');
  return RUN_ALL_TESTS();
}
