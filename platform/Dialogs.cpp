#include "platform/Dialogs.h"

#include <atomic>
#include <cstdio>

namespace orolith {

namespace {
ConsoleDialogs g_console;
std::atomic<Dialogs*> g_current{nullptr};
}  // namespace

void ConsoleDialogs::ErrorBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void ConsoleDialogs::WarningBox(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void ConsoleDialogs::MessageBox(const std::string& text) { std::fprintf(stdout, "%s\n", text.c_str()); }

Dialogs& CurrentDialogs() {
  Dialogs* d = g_current.load();
  return d ? *d : g_console;
}

void SetDialogs(Dialogs* d) { g_current.store(d); }

}  // namespace orolith
