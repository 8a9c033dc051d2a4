// The one way every modal question, message and the beep leave the program's
// logic. The window installs the Qt implementation; command-line tools install
// a console one; tests install a scripted one that answers and records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orolith {

struct FileDialogOptions {
  std::string title;        // empty: the toolkit's default title
  std::string filter;       // "Text|*.txt|All Files|*.*"
  std::string defaultExt;   // added when the user types a name without one
  std::string initialName;  // file name (or path) shown at first
  std::string initialFolder;  // where the dialog opens; empty: the toolkit's choice
  // Names the dialog for RememberingDialogs, which opens it in the folder
  // of the file last chosen in it; empty: not remembered.
  std::string folderKey;
  bool overwritePrompt = false;
  bool hideReadOnly = true;
  bool resizable = true;
  // When set: the filter shown first (0 for the first pair of the filter
  // text), and on return the one the user chose; a name typed without an
  // extension then gets the chosen filter's.
  int* filterIndex = nullptr;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen full path, or nothing when the user cancelled.
  virtual std::optional<std::string> SaveFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> OpenFile(const FileDialogOptions& options) = 0;
  // OK returns the edited text, Cancel the initial one.
  virtual std::string InputBox(const std::string& caption, const std::string& prompt,
                               const std::string& initial) = 0;
  // One of items, which read apart (the first shown chosen), by its index;
  // nothing when the user cancelled.
  virtual std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& prompt,
                                                const std::vector<std::string>& items) = 0;
  virtual void ErrorBox(const std::string& text) = 0;
  virtual void WarningBox(const std::string& text) = 0;
  // Plain message with the application title as caption.
  virtual void MessageBox(const std::string& text) = 0;
  // The system's default sound. May be called from any thread.
  virtual void Beep() = 0;
};

// Messages to standard error, no files nor items chosen, inputs left at
// their initial text.
class ConsoleDialogs : public Dialogs {
 public:
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
  std::optional<std::string> OpenFile(const FileDialogOptions&) override { return std::nullopt; }
  std::string InputBox(const std::string&, const std::string&, const std::string& initial) override {
    return initial;
  }
  std::optional<std::size_t> ChooseItem(const std::string&, const std::string&,
                                        const std::vector<std::string>&) override {
    return std::nullopt;
  }
  void ErrorBox(const std::string& text) override;
  void WarningBox(const std::string& text) override;
  void MessageBox(const std::string& text) override;
  void Beep() override {}
};

// Where each file dialog's last chosen file lay, kept by the program.
class FolderMemory {
 public:
  virtual ~FolderMemory() = default;
  // Empty when nothing is remembered for key.
  virtual std::string Folder(const std::string& key) = 0;
  virtual void SetFolder(const std::string& key, const std::string& folder) = 0;
};

// Passes everything to another Dialogs, and opens each file dialog that has
// a folderKey (and no initialFolder of its own) in the folder of the file
// last chosen in it, as long as that folder is still there.
class RememberingDialogs : public Dialogs {
 public:
  RememberingDialogs(Dialogs& inner, FolderMemory& memory) : inner_(inner), memory_(memory) {}
  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
  std::string InputBox(const std::string& caption, const std::string& prompt,
                       const std::string& initial) override {
    return inner_.InputBox(caption, prompt, initial);
  }
  std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& prompt,
                                        const std::vector<std::string>& items) override {
    return inner_.ChooseItem(caption, prompt, items);
  }
  void ErrorBox(const std::string& text) override { inner_.ErrorBox(text); }
  void WarningBox(const std::string& text) override { inner_.WarningBox(text); }
  void MessageBox(const std::string& text) override { inner_.MessageBox(text); }
  void Beep() override { inner_.Beep(); }

 private:
  FileDialogOptions WithFolder(const FileDialogOptions& options);
  void Remember(const FileDialogOptions& options, const std::optional<std::string>& chosen);

  Dialogs& inner_;
  FolderMemory& memory_;
};

// The installed implementation (a ConsoleDialogs until one is installed).
Dialogs& CurrentDialogs();
// Installs d (not owned); nullptr goes back to the console one.
void SetDialogs(Dialogs* d);

}  // namespace orolith
