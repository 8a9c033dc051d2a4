/*
 * Keeps the recent-tile list, the Products fields and the window places, and writes each change
 * through ProgramSettings once Use has supplied it. Until then settings_ is null: setters only
 * change what is held here, and getters return defaults. Every write ends with Save and then
 * ReportProblem, so a settings file fault shows as one warning box at the first write that meets
 * it.
 */
#include "app/gui/WindowMemory.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include "app/RecentTiles.h"
#include "app/qt/ProgramSettings.h"
#include "platform/Dialogs.h"
#include "platform/gui/Application.h"

namespace orolith {

WindowMemory::WindowMemory(QMenu* menu, const QWidget* tileChoice, std::function<void(const QString& dir)> open)
    : menu_(menu), tileChoice_(tileChoice), open_(std::move(open)) {}

void WindowMemory::Use(ProgramSettings* settings) {
  settings_ = settings;
  recent_ = settings->RecentTiles();
  // Reads the same group, "Products", that RememberProducts writes.
  products_ = ProductEntriesFromSettings(settings->Entries("Products"));
  RebuildMenu();
}

void WindowMemory::RememberProducts(const ProductEntries& entries) {
  products_ = entries;
  // products_ is set before this check, so the fields are still kept for this run when no settings
  // are in use.
  if (!settings_) return;
  settings_->SetEntries("Products", ProductEntriesToSettings(entries));
  settings_->Save();
  ReportProblem();
}

bool WindowMemory::PreviewWasOpen() const { return settings_ && settings_->PreviewOpen(); }

bool WindowMemory::RestorePlace(const QString& name, QWidget& window) const {
  if (!settings_) return false;
  const QByteArray geometry = settings_->Geometry(name);
  // An empty array means no place was stored, and restoreGeometry is then not tried.
  return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void WindowMemory::SavePlaces(const QWidget& main, const QWidget* preview) {
  if (!settings_) return;
  settings_->SetGeometry("Main", main.saveGeometry());
  if (preview) settings_->SetGeometry("Preview", preview->saveGeometry());
  settings_->SetPreviewOpen(preview && preview->isVisible());
  settings_->Save();
  ReportProblem();
}

void WindowMemory::ReportProblem() {
  if (!settings_) return;
  const std::string problem = settings_->TakeProblem();
  if (!problem.empty()) CurrentDialogs().WarningBox(problem);
}

void WindowMemory::AddRecentTile(const std::string& dir) {
  recent_ = WithRecentTile(recent_, dir);
  SaveRecentTiles();
}

void WindowMemory::OpenRecentTile(const std::string& dir) {
  // The check happens when the entry is chosen, because a directory may have gone since it was
  // added. open_ is never called for a missing one.
  if (!QFileInfo::exists(QString::fromStdString(dir))) {
    recent_ = WithoutRecentTile(recent_, dir);
    SaveRecentTiles();
    CurrentDialogs().WarningBox(dir + " is not there any more: it has been taken off the recent tiles.");
    return;
  }
  open_(QString::fromStdString(dir));
}

OutputChoice WindowMemory::OutputGrid() const {
  return settings_ ? OutputChoiceFrom(settings_->Entries("OutputGrid")) : OutputChoice{};
}

void WindowMemory::SetOutputGrid(const OutputChoice& choice) {
  if (!settings_) return;
  settings_->SetEntries("OutputGrid", EntriesOf(choice));
  settings_->Save();
  ReportProblem();
}

void WindowMemory::SetMenuEnabled(bool enabled) { menu_->menuAction()->setEnabled(enabled && !recent_.empty()); }

void WindowMemory::SaveRecentTiles() {
  // The menu is rebuilt before the settings check, so it follows the list even while no settings
  // are in use.
  RebuildMenu();
  if (!settings_) return;
  settings_->SetRecentTiles(recent_);
  settings_->Save();
  ReportProblem();
}

void WindowMemory::RebuildMenu() {
  menu_->clear();
  int number = 0;
  for (const std::string& dir : recent_) {
    QString path = QString::fromStdString(dir);
    // Doubling each & keeps a path such as "A&B" shown as written. The leading "&1", "&2" and so
    // on make the digits the entries' shortcuts.
    path.replace("&", "&&");
    QAction* entry = menu_->addAction("&" + QString::number(++number) + " " + path);
    QObject::connect(entry, &QAction::triggered, menu_, Guarded([this, dir] { OpenRecentTile(dir); }));
  }
  // This re-applies the enabled state, so an emptied list leaves the menu disabled.
  SetMenuEnabled(tileChoice_->isEnabled());
}

}  // namespace orolith
