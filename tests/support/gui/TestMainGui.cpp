// The main of the test binaries that drive widgets: a real application object
// on the offscreen platform, so widgets can be created without a display.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No test may read or write the user's own settings: the user's place for
  // them is a directory of this run's (named in OROLITH_TEST_CONFIG_DIR).
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, config.path());
  qputenv("OROLITH_TEST_CONFIG_DIR", config.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  orolith::Application app(argc, argv);
  app.setApplicationDisplayName("Orolith");
  orolith::SetDecimalSeparator('.');
  return RUN_ALL_TESTS();
}
