// Runs GDAL's command-line tools, the independent reader our files are
// checked against.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <string>

namespace orolith::test {

// Runs a GDAL tool and answers its standard output; fails the test when the
// tool is missing or fails.
inline std::string RunGdal(const QString& tool, const QStringList& args) {
  const QString exe = QStandardPaths::findExecutable(tool);
  if (exe.isEmpty()) {
    ADD_FAILURE() << tool.toStdString() << " not found: install gdal-bin (scripts/test does)";
    return {};
  }
  QProcess p;
  p.start(exe, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().toStdString();
}

}  // namespace orolith::test
