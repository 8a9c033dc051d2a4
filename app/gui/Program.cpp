// Orolith: cuts a latitude/longitude window out of an elevation tile and
// writes it as text or as a binary grid.
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/gui/Main.h"
#include "app/qt/ProgramSettings.h"
#include "platform/CommandLine.h"
#include "platform/qt/Locale.h"
#include "platform/gui/Application.h"
#include "platform/gui/QtDialogs.h"
#include "sources/Sources.h"

namespace {

constexpr char kUsage[] =
    "Usage: orolith [TILE_DIR|SET_DIR|FILE]\n"
    "\n"
    "Opens the Orolith window. With TILE_DIR, a tile directory NAME holding\n"
    "NAME.hdr and NAME.dem, a tile set's directory, or a tile's FILE (a\n"
    "raster such as a Copernicus GeoTIFF or a zipped SRTM tile, or an SRTM\n"
    ".hgt file), the directory tree starts on it and it is loaded, as a\n"
    "double-click on it in the tree would.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are accepted too.\n";

constexpr orolith::ProgramText kProgram{"orolith", OROLITH_VERSION, kUsage};

struct StartArguments {
  orolith::StandardFlags flags;
  std::optional<QString> tileDir;
  std::optional<std::string> error;  // why the line cannot be read
};

StartArguments ReadArguments(const QStringList& words) {
  StartArguments a;
  std::vector<std::string> line;
  for (const QString& word : words.mid(1)) line.push_back(word.toLocal8Bit().toStdString());
  try {
    const std::vector<std::string> operands = orolith::CommandLine(a.flags).Read(line);
    if (operands.size() > 1) a.error = "more than one tile directory";
    else if (operands.size() == 1) a.tileDir = QString::fromLocal8Bit(operands[0]);
  } catch (const orolith::UsageError& e) {
    a.error = e.what();
  }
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
  if (a.error) return orolith::UsageFailure(kProgram, *a.error);
  if (const std::optional<int> answered = orolith::HelpOrVersion(kProgram, a.flags)) return answered;
  if (a.tileDir && !QFileInfo::exists(*a.tileDir)) {
    std::fprintf(stderr, "orolith: %s: no such file or directory\n", qPrintable(*a.tileDir));
    return orolith::kExitUsage;
  }
  return std::nullopt;
}

// A desktop may hand over a file of the tile (NAME.hdr) rather than its
// directory; a raster or SRTM file is a tile of its own.
QString TileDirectory(const QString& given) {
  const QFileInfo info(given);
  const std::string source = orolith::SourcePathOf(info.absoluteFilePath().toStdString());
  if (!source.empty()) return QString::fromStdString(source);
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
  if (!early.error || !MayHoldQtOptions(words))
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
  // Windows, folders and recent tiles from the last run; nothing else.
  orolith::ProgramSettings settings;
  orolith::QtDialogs qtDialogs;
  orolith::RememberingDialogs dialogs(qtDialogs, settings);
  orolith::SetDialogs(&dialogs);
  orolith::TForm1 form;
  form.UseSettings(&settings);
  form.show();
  if (arguments.tileDir) form.OpenTile(TileDirectory(*arguments.tileDir));
  const int code = app.exec();
  orolith::SetDialogs(nullptr);
  return code;
}
