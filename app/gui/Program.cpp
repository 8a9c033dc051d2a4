// Orolith: cuts a latitude/longitude window out of an elevation tile and
// writes it as text or as a binary grid.
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "app/gui/Main.h"
#include "platform/qt/Locale.h"
#include "platform/gui/Application.h"
#include "platform/gui/QtDialogs.h"

namespace {

constexpr char kUsage[] =
    "Usage: orolith [TILE_DIR]\n"
    "\n"
    "Opens the Orolith window. With TILE_DIR, a tile directory NAME holding\n"
    "NAME.hdr and NAME.dem, the directory tree starts on it and the tile is\n"
    "loaded, as a double-click on it in the tree would.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are accepted too.\n";

constexpr int kExitUsage = 2;  // as the command-line tools

struct StartArguments {
  bool help = false;
  bool version = false;
  std::optional<QString> tileDir;
  QString error;  // why the line cannot be read; empty when it can
};

StartArguments ReadArguments(const QStringList& words) {
  QCommandLineParser parser;
  const QCommandLineOption help("help"), version("version");
  parser.addOption(help);
  parser.addOption(version);
  StartArguments a;
  if (!parser.parse(words)) {
    a.error = parser.errorText();
    return a;
  }
  a.help = parser.isSet(help);
  a.version = parser.isSet(version);
  const QStringList rest = parser.positionalArguments();
  if (rest.size() > 1) a.error = "more than one tile directory";
  else if (rest.size() == 1) a.tileDir = rest[0];
  return a;
}

// Qt's own options (-platform, -style, ...) start with one dash; the
// application takes them out of the line.
bool MayHoldQtOptions(const QStringList& words) {
  for (const QString& word : words.mid(1)) {
    if (word == "--") return false;
    if (word.size() > 1 && word[0] == '-' && word[1] != '-') return true;
  }
  return false;
}

// --help, --version, a line that cannot be read and a tile that is not
// there end the program with this status; nullopt for a start.
std::optional<int> Answered(const StartArguments& a) {
  if (!a.error.isEmpty()) {
    std::fprintf(stderr, "orolith: %s\n%s", qPrintable(a.error), kUsage);
    return kExitUsage;
  }
  if (a.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (a.version) {
    std::puts("orolith " OROLITH_VERSION);
    return 0;
  }
  if (a.tileDir && !QFileInfo::exists(*a.tileDir)) {
    std::fprintf(stderr, "orolith: %s: no such file or directory\n", qPrintable(*a.tileDir));
    return kExitUsage;
  }
  return std::nullopt;
}

// A desktop may hand over a file of the tile (NAME.hdr) rather than its directory.
QString TileDirectory(const QString& given) {
  const QFileInfo info(given);
  return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the window system is reached, so that they work without
  // a display; a line with Qt's options is read once the application has
  // taken those out.
  QStringList words;
  for (int i = 0; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  const StartArguments early = ReadArguments(words);
  if (early.error.isEmpty() || !MayHoldQtOptions(words))
    if (const std::optional<int> status = Answered(early)) return *status;

  orolith::Application app(argc, argv);
  app.setApplicationName("Orolith");
  app.setApplicationDisplayName("Orolith");
  app.setApplicationVersion(OROLITH_VERSION);
  // The menu entry (orolith.desktop) gives the window its icon where the
  // window system asks the entry, not the window.
  app.setDesktopFileName("orolith");
  const StartArguments arguments = ReadArguments(app.arguments());
  if (const std::optional<int> status = Answered(arguments)) return *status;
  // Numbers are shown with the user's decimal separator, read once here.
  orolith::UseLocaleDecimalSeparator();
  orolith::QtDialogs dialogs;
  orolith::SetDialogs(&dialogs);
  orolith::TForm1 form;
  form.show();
  if (arguments.tileDir) form.OpenTile(TileDirectory(*arguments.tileDir));
  const int code = app.exec();
  orolith::SetDialogs(nullptr);
  return code;
}
