/*
 * Supplies the shared fuzz helpers: a dialog seam that drops every box, a scratch directory made
 * with mkdtemp under the system temp path, whole-file write and read, and a stop that aborts.
 * ScratchDir makes the directory on its first call and registers an exit handler that calls
 * ScratchDir again to find it.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Dialogs.h"

namespace orolith::fuzz {

namespace {

// Answers as the console seam does (cancel, initial texts), but shows nothing.
class SilentDialogs : public ConsoleDialogs {
 public:
  void ErrorBox(const std::string&) override {}
  void WarningBox(const std::string&) override {}
  void MessageBox(const std::string&) override {}
};

std::string MakeScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orolith-fuzz-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern afterwards holds the created path.
  if (!mkdtemp(pattern.data())) Fail("cannot create a scratch directory");
  return pattern;
}

}  // namespace

void QuietDialogs() {
  static SilentDialogs dialogs;
  SetDialogs(&dialogs);
}

const std::string& ScratchDir() {
  // Never destroyed: the exit handler that removes it runs after the
  // destructors of function-local statics.
  static const std::string* const dir = [] {
    const std::string* d = new std::string(MakeScratchDir());
    std::atexit([] {
      std::error_code ec;
      // The error_code overload keeps a failed removal at exit from throwing.
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return d;
  }();
  return *dir;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream failed, which flush reports.
  if (!out.flush()) Fail("cannot write a scratch file");
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz property violated: %s\n", what);
  std::abort();
}

}  // namespace orolith::fuzz
