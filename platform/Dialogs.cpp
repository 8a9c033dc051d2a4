/*
 * Holds the console fallback, the wrapper that remembers folders, and the process-wide current
 * Dialogs. RememberingDialogs fills in initialFolder before it hands on a file dialog, and
 * afterwards stores the chosen file's folder under the same folderKey. The current one is an
 * atomic pointer, so it can be set and read from different threads without a lock; the static
 * console instance is used whenever none is set.
 */
#include "platform/Dialogs.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orolith {

namespace {
ConsoleDialogs g_console;
std::atomic<Dialogs*> g_current{nullptr};
}  // namespace

void ConsoleDialogs::ErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void ConsoleDialogs::WarningBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void ConsoleDialogs::MessageBox(const std::string& text) { std::fprintf(stdout, "%s\n", text.c_str()); }

FileDialogOptions RememberingDialogs::WithFolder(const FileDialogOptions& options) {
  FileDialogOptions o = options;
  if (o.folderKey.empty() || !o.initialFolder.empty()) return o;
  const std::string folder = memory_.Folder(o.folderKey);
  std::error_code error;
  // A remembered folder that is gone, or whose check fails with the error dropped, leaves the
  // choice to the toolkit.
  if (!folder.empty() && std::filesystem::is_directory(folder, error)) o.initialFolder = folder;
  return o;
}

void RememberingDialogs::Remember(const FileDialogOptions& options, const std::optional<std::string>& chosen) {
  if (options.folderKey.empty() || !chosen) return;
  // A bare file name has no parent path, so nothing is stored for it.
  const std::string folder = std::filesystem::path(*chosen).parent_path().string();
  if (!folder.empty()) memory_.SetFolder(options.folderKey, folder);
}

std::optional<std::string> RememberingDialogs::SaveFile(const FileDialogOptions& options) {
  const std::optional<std::string> chosen = inner_.SaveFile(WithFolder(options));
  Remember(options, chosen);
  return chosen;
}

std::optional<std::string> RememberingDialogs::OpenFile(const FileDialogOptions& options) {
  const std::optional<std::string> chosen = inner_.OpenFile(WithFolder(options));
  Remember(options, chosen);
  return chosen;
}

Dialogs& CurrentDialogs() {
  Dialogs* d = g_current.load();
  return d ? *d : g_console;
}

void SetDialogs(Dialogs* d) { g_current.store(d); }

}  // namespace orolith
