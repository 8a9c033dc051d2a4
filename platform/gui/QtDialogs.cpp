/*
 * Implements Dialogs with Qt's modal dialogs, each parented to whichever window is active. File
 * dialogs go through RunFileDialog, which converts the "name|patterns" filter with ToQtFilter and
 * keeps the default suffix in step with the chosen filter. File and choice dialogs are shown
 * through ExecModal, so a runner set with SetModalRunner replaces exec for them. The message boxes
 * use Qt's static functions instead.
 */
#include "platform/gui/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

namespace orolith {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

// "Text (*.txt)" -> "txt": the extension of a filter's first pattern, if any.
QString FilterExtension(const QString& filter) {
  // Examples: "Images (*.png *.jpg)" gives "png". "All Files (*.*)" gives an empty extension,
  // because the character after "*." is not a letter, digit or underscore, so no suffix is added.
  const qsizetype dot = filter.indexOf("*.");
  if (dot < 0) return {};
  QString extension = filter.mid(dot + 2);
  const qsizetype end = extension.indexOf(QRegularExpression("[^A-Za-z0-9_]"));
  if (end >= 0) extension.truncate(end);
  return extension;
}

std::optional<std::string> RunFileDialog(const FileDialogOptions& o, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(ActiveWindow(), Q(o.title));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QString filter = ToQtFilter(o.filter);
  const QStringList filters = filter.split(";;");
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(Q(o.defaultExt));
  if (!o.initialFolder.empty()) dialog.setDirectory(Q(o.initialFolder));
  // An out-of-range index is ignored, leaving defaultExt as the suffix. An index in range replaces
  // defaultExt with that filter's extension, and each later filter choice updates it. The
  // connection ends with the dialog.
  if (o.filterIndex && *o.filterIndex >= 0 && *o.filterIndex < filters.size()) {
    dialog.selectNameFilter(filters[*o.filterIndex]);
    dialog.setDefaultSuffix(FilterExtension(filters[*o.filterIndex]));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FilterExtension(chosen)); });
  }
  if (!o.initialName.empty()) dialog.selectFile(Q(o.initialName));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !o.overwritePrompt);
  dialog.setSizeGripEnabled(o.resizable);
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Written back only when the caller passed an index. It becomes -1 if the selected filter is not
  // in the list.
  if (o.filterIndex) *o.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  return dialog.selectedFiles().first().toStdString();
}

ModalRunner& Runner() {
  static ModalRunner runner;
  return runner;
}

}  // namespace

QString ToQtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList entries;
  // Parts are taken in pairs, so an unpaired last part is dropped. Example: "Text|*.txt;*.text"
  // gives "Text (*.txt *.text)". A name that already contains "(" is kept as it is.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    if (!name.contains('(')) name += " (" + patterns + ")";
    entries << name;
  }
  return entries.join(";;");
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogOptions& o) {
  return RunFileDialog(o, QFileDialog::AcceptSave);
}

std::optional<std::string> QtDialogs::OpenFile(const FileDialogOptions& o) {
  return RunFileDialog(o, QFileDialog::AcceptOpen);
}

std::string QtDialogs::InputBox(const std::string& caption, const std::string& prompt,
                                const std::string& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(ActiveWindow(), Q(caption), Q(prompt), QLineEdit::Normal,
                                             Q(initial), &ok);
  // On cancel the initial text comes back unchanged, the same as accepting it.
  return ok ? text.toStdString() : initial;
}

std::optional<std::size_t> QtDialogs::ChooseItem(const std::string& caption, const std::string& prompt,
                                                 const std::vector<std::string>& items) {
  QStringList shown;
  for (const std::string& item : items) shown << Q(item);
  QInputDialog dialog(ActiveWindow());
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setComboBoxItems(shown);
  dialog.setComboBoxEditable(false);
  if (ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
  // The choice is found again by its text, so among equal items the first one's index is returned.
  const qsizetype index = shown.indexOf(dialog.textValue());
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

void QtDialogs::ErrorBox(const std::string& text) {
  // These boxes take the application's display name as their title and do not go through
  // ExecModal.
  QMessageBox::critical(ActiveWindow(), QApplication::applicationDisplayName(), Q(text));
}

void QtDialogs::WarningBox(const std::string& text) {
  QMessageBox::warning(ActiveWindow(), QApplication::applicationDisplayName(), Q(text));
}

void QtDialogs::MessageBox(const std::string& text) {
  QMessageBox::information(ActiveWindow(), QApplication::applicationDisplayName(), Q(text));
}

void QtDialogs::Beep() {
  // Widgets belong to the user-interface thread; a worker's beep is handed over.
  if (QThread::currentThread() == qApp->thread())
    QApplication::beep();
  else
    QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

int ExecModal(QDialog& dialog) {
  // An empty runner, which is the default, falls back to exec.
  if (Runner()) return Runner()(dialog);
  return dialog.exec();
}

void SetModalRunner(ModalRunner runner) { Runner() = std::move(runner); }

}  // namespace orolith
