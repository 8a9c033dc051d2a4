// What the program remembers from one run to the next, in Qt's settings
// under the organisation and application "Orolith" (~/.config/Orolith/ on
// Linux): where both windows were and how large, whether the preview was
// open, each file dialog's last folder, the tiles loaded last, the output
// grid chosen for the conversions and the Products dialog's fields.
//
// A settings file that cannot be read leaves every value at its default and
// is never written over; one that cannot be written keeps this run's values
// in memory. Either is told once a run (TakeProblem), and neither stops the
// program.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialogs.h"

class QSettings;

namespace orolith {

class ProgramSettings : public FolderMemory {
 public:
  // The user's settings, in the platform's usual place.
  ProgramSettings();
  // The settings in file (an INI file).
  explicit ProgramSettings(const QString& file);
  ~ProgramSettings() override;

  // A window's place and size as QWidget::saveGeometry gives it; empty when
  // none is remembered.
  QByteArray Geometry(const QString& window) const;
  void SetGeometry(const QString& window, const QByteArray& geometry);
  bool PreviewOpen() const;
  void SetPreviewOpen(bool open);
  std::vector<std::string> RecentTiles() const;
  void SetRecentTiles(const std::vector<std::string>& tiles);
  // The texts under a group ("OutputGrid/Crs" ...), by their keys; empty
  // for a group never set.
  std::map<std::string, std::string> Entries(const QString& group) const;
  void SetEntries(const QString& group, const std::map<std::string, std::string>& entries);
  std::string Folder(const std::string& key) override;
  void SetFolder(const std::string& key, const std::string& folder) override;

  // Writes the values set so far into the file.
  void Save();
  // What went wrong with the file, the first time anything did in this run;
  // empty ever after, and while nothing has.
  std::string TakeProblem();
  QString FileName() const;

 private:
  void CheckRead();
  QVariant Value(const QString& key) const;
  void SetValue(const QString& key, const QVariant& value);

  std::unique_ptr<QSettings> settings_;
  bool readable_ = true;
  // This run's values where the file cannot be read.
  std::map<QString, QVariant> memory_;
  std::string problem_;
  bool told_ = false;
};

}  // namespace orolith
