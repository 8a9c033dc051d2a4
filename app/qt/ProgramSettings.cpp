/*
 * Wraps one QSettings and sends every read and write through Value and SetValue, which choose
 * between it and an in-memory map. Both constructors run CheckRead, which switches to the map when
 * the file cannot be read. After that switch, Save never syncs, so that file is left untouched.
 * Only the first problem's text is kept, and TakeProblem hands it out once.
 */
#include "app/qt/ProgramSettings.h"

#include <QSettings>
#include <QStringList>

namespace orolith {

namespace {

constexpr char kOrganisation[] = "Orolith";
constexpr char kApplication[] = "Orolith";

}  // namespace

ProgramSettings::ProgramSettings()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                            kApplication)) {
  CheckRead();
}

// Uses an INI file at the given path instead of the platform's usual store.
ProgramSettings::ProgramSettings(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {
  CheckRead();
}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::CheckRead() {
  if (settings_->status() == QSettings::NoError) return;
  // readable_ is cleared only here, so a run that starts unreadable stays on memory_ until it
  // ends.
  readable_ = false;
  problem_ = "The settings in " + FileName().toStdString() +
             " cannot be read: Orolith starts with its defaults and leaves that file as it is.";
}

QString ProgramSettings::FileName() const { return settings_->fileName(); }

QVariant ProgramSettings::Value(const QString& key) const {
  if (readable_) return settings_->value(key);
  const auto found = memory_.find(key);
  // A key that was never set gives an invalid QVariant. The getters convert it to an empty array,
  // false or empty text.
  return found == memory_.end() ? QVariant() : found->second;
}

void ProgramSettings::SetValue(const QString& key, const QVariant& value) {
  // QSettings writes what it holds on its own; a file that could not be read
  // must never be given anything to write.
  if (readable_)
    settings_->setValue(key, value);
  else
    memory_[key] = value;
}

QByteArray ProgramSettings::Geometry(const QString& window) const {
  return Value("Windows/" + window).toByteArray();
}

void ProgramSettings::SetGeometry(const QString& window, const QByteArray& geometry) {
  SetValue("Windows/" + window, geometry);
}

bool ProgramSettings::PreviewOpen() const { return Value("Windows/PreviewOpen").toBool(); }
void ProgramSettings::SetPreviewOpen(bool open) { SetValue("Windows/PreviewOpen", open); }

std::vector<std::string> ProgramSettings::RecentTiles() const {
  std::vector<std::string> tiles;
  // Empty entries are dropped, so a blank string in the stored list never reaches the menu.
  for (const QString& tile : Value("RecentTiles").toStringList())
    if (!tile.isEmpty()) tiles.push_back(tile.toStdString());
  return tiles;
}

void ProgramSettings::SetRecentTiles(const std::vector<std::string>& tiles) {
  QStringList list;
  for (const std::string& tile : tiles) list << QString::fromStdString(tile);
  SetValue("RecentTiles", list);
}

std::map<std::string, std::string> ProgramSettings::Entries(const QString& group) const {
  std::map<std::string, std::string> entries;
  const QString prefix = group + "/";
  QStringList keys;
  if (readable_) {
    keys = settings_->allKeys();
  } else {
    // memory_ keys already carry their group, since SetEntries builds them that way. The same
    // prefix test therefore serves both sources.
    for (const auto& [key, value] : memory_) keys << key;
  }
  // The group prefix is cut off: the key "OutputGrid/Crs" under group "OutputGrid" becomes "Crs".
  for (const QString& key : keys)
    if (key.startsWith(prefix)) entries[key.mid(prefix.size()).toStdString()] = Value(key).toString().toStdString();
  return entries;
}

void ProgramSettings::SetEntries(const QString& group, const std::map<std::string, std::string>& entries) {
  for (const auto& [key, text] : entries) SetValue(group + "/" + QString::fromStdString(key), QString::fromStdString(text));
}

std::string ProgramSettings::Folder(const std::string& key) {
  return Value("Folders/" + QString::fromStdString(key)).toString().toStdString();
}

void ProgramSettings::SetFolder(const std::string& key, const std::string& folder) {
  SetValue("Folders/" + QString::fromStdString(key), QString::fromStdString(folder));
}

void ProgramSettings::Save() {
  if (!readable_) return;
  settings_->sync();
  // The problem_.empty() test keeps the first problem, so a later failed save does not replace it.
  if (settings_->status() != QSettings::NoError && problem_.empty())
    problem_ = "The settings cannot be saved in " + FileName().toStdString() +
               ": windows, folders and recent tiles will not be remembered.";
}

std::string ProgramSettings::TakeProblem() {
  // told_ makes the text come out at most once per object, however many saves fail afterwards.
  if (told_ || problem_.empty()) return {};
  told_ = true;
  return problem_;
}

}  // namespace orolith
