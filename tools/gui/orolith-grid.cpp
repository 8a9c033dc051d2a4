// orolith-grid: the grid component's operations for scripts. Every command
// opens the grid and calls the component's own operation: image through
// TGSGrid under an offscreen application object, the others through the
// widget-free engine, so they need no display and no toolkit platform.
#include <QApplication>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grid/GridCapeText.h"
#include "grid/GridFileWithBoxes.h"
#include "grid/GridFileWriter.h"
#include "grid/gui/ImageControl.h"
#include "grid/gui/cmGSGrid.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tools/ToolSupport.h"

namespace orolith::tools {
namespace {

constexpr char kProgram[] = "orolith-grid";

constexpr char kUsage[] =
    "Usage: orolith-grid info GRID\n"
    "       orolith-grid xyz GRID OUT\n"
    "       orolith-grid sample GRID X Y [X Y ...]\n"
    "       orolith-grid normal GRID X Y\n"
    "       orolith-grid filter GRID OUT --kernel W,W,...\n"
    "       orolith-grid image GRID OUT.png (--step S | --palette RRGGBB,... --start S\n"
    "                          --interval I [--reduce R])\n"
    "\n"
    "Works on a Surfer 6 binary grid (\"DSBB\"). Numbers are read with \".\" as\n"
    "the decimal point. A kernel of K x K weights lists them column by column.\n"
    "\n"
    "  --mapped   open the grid in mapped mode (default: stream mode)\n"
    "  --quiet    no progress bar on a terminal\n"
    "  --help     this text\n"
    "  --version  the version\n";

struct Options : ToolFlags {
  std::string command;
  std::vector<std::string> operands;
  bool mapped = false;
  std::vector<double> kernel;
  std::optional<double> step, start, interval;
  std::vector<TColor> palette;
  std::int32_t reduce = 1;
  bool reduceGiven = false;
  std::vector<XYData> points;  // of sample and normal
};

std::vector<std::string> CommaList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = text.find(',', from);
    items.push_back(text.substr(from, comma - from));
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

// "RRGGBB" as a TColor (red in the lowest byte).
TColor PaletteColor(const std::string& word) {
  std::uint32_t rgb = 0;
  const auto end = word.data() + word.size();
  const auto [ptr, ec] = std::from_chars(word.data(), end, rgb, 16);
  if (word.size() != 6 || ec != std::errc() || ptr != end)
    throw UsageError("--palette: \"" + word + "\" is not a colour RRGGBB");
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// How many operands each command takes; sample takes pairs.
void CheckOperands(Options& o) {
  const std::size_t n = o.operands.size();
  const std::string& c = o.command;
  bool ok = false;
  if (c == "info") ok = n == 1;
  else if (c == "xyz" || c == "filter" || c == "image") ok = n == 2;
  else if (c == "normal") ok = n == 3;
  else if (c == "sample") ok = n >= 3 && n % 2 == 1;
  else throw UsageError("unknown command " + c);
  if (!ok) throw UsageError("wrong number of operands for " + c);
  if (c == "sample" || c == "normal") {
    for (std::size_t i = 1; i + 1 < n; i += 2)
      o.points.push_back({RealArgument(o.operands[i], "X"), RealArgument(o.operands[i + 1], "Y")});
  }
  if ((c == "filter") != !o.kernel.empty()) throw UsageError(c == "filter" ? "filter needs --kernel" : "--kernel goes with filter");
  const bool paletteGiven = !o.palette.empty() || o.start || o.interval || o.reduceGiven;
  if (c == "image") {
    if (o.step.has_value() == paletteGiven) throw UsageError("image needs either --step or --palette");
    if (paletteGiven && (o.palette.empty() || !o.start || !o.interval))
      throw UsageError("--palette needs --start and --interval");
  } else if (o.step || paletteGiven) {
    throw UsageError("--step, --palette, --start, --interval and --reduce go with image");
  }
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options o;
  CommandLine line = ToolCommandLine(o);
  auto real = [&line](const char* name, std::optional<double>& value) {
    line.Option(name, [name, &value](const std::string& word) { value = RealArgument(word, name); });
  };
  line.Flag("--mapped", o.mapped);
  line.Option("--kernel", [&o](const std::string& list) {
    o.kernel.clear();
    for (const std::string& w : CommaList(list)) o.kernel.push_back(RealArgument(w, "--kernel"));
  });
  real("--step", o.step);
  line.Option("--palette", [&o](const std::string& list) {
    o.palette.clear();
    for (const std::string& w : CommaList(list)) o.palette.push_back(PaletteColor(w));
  });
  real("--start", o.start);
  real("--interval", o.interval);
  line.Option("--reduce", [&o](const std::string& word) {
    o.reduce = IntegerArgument(word, "--reduce");
    o.reduceGiven = true;
  });
  // Negative coordinates are operands, not options.
  const std::vector<std::string> words = line.NegativeNumbersAreOperands().Read(args);
  if (o.help || o.version) return o;
  if (words.empty()) throw UsageError("no command");
  o.command = words[0];
  o.operands.assign(words.begin() + 1, words.end());
  CheckOperands(o);
  return o;
}

// Opens the grid and loads its header, or says why not (the component's
// warnings) and answers false.
bool OpenGrid(GridFile& grid, const std::string& path) {
  grid.GridName = path;
  if (!grid.OpenGSGrid()) {
    CurrentDialogs().WarningBox(grid.ErrorMessageText(1));
    return false;
  }
  if (!grid.TestGrid()) {
    CurrentDialogs().WarningBox(grid.ErrorMessageText(2));
    grid.CloseGSGrid();
    return false;
  }
  grid.GetGridCape();
  return true;
}

std::string Number(double v) { return FormatGeneral(v); }

int Info(GridFile& grid) {
  for (const std::string& line : GridCaptionLines(grid.Cape)) std::printf("%s\n", line.c_str());
  return kExitOk;
}

int Sample(GridFile& grid, const std::vector<XYData>& points) {
  for (const XYData& p : points) {
    const double z = grid.GetDataFromGrid(p);
    std::printf("%s\n", IsGridValue(z) ? Number(z).c_str() : "blank");
  }
  return kExitOk;
}

int NormalAt(GridFile& grid, const XYData& p) {
  double cosX, cosY, cosZ, azimuth, tangent;
  if (!grid.GetGridNormal(p.X, p.Y, cosX, cosY, cosZ) || !grid.Normal(p.X, p.Y, azimuth, tangent)) {
    std::printf("none\n");
    return kExitOk;
  }
  std::printf("%s %s %s %s %s\n", Number(cosX).c_str(), Number(cosY).c_str(), Number(cosZ).c_str(),
              Number(azimuth).c_str(), Number(tangent).c_str());
  return kExitOk;
}

// Every node of a new grid is the component's filtered value of its window
// in the source grid, which is only read: no window sees a filtered height.
// A node whose window holds no height at all is left blank. The new grid
// replaces OUT only when complete, so a failed run leaves OUT as it was (and
// GRID itself may be OUT).
int Filter(GridFile& source, const Options& o, ProgressBar* progress) {
  rcGridCape cape = source.Cape;
  cape.MinZ = 0.0;  // until the heights are known
  cape.MaxZ = 0.0;
  std::optional<GridFileWriter> target;
  try {
    target.emplace(o.operands[1], cape);
  } catch (const FileError& e) {
    CurrentDialogs().ErrorBox(std::string("Error Grid Initialization\n") + e.what());
    return kExitError;
  }
  const std::int32_t numRow = cape.NumRow, numCol = cape.NumCol;
  if (progress) {
    progress->SetMin(0);
    progress->SetMax(numRow);
    progress->SetPosition(0);
    progress->SetVisible(true);
  }
  GridHeightRange range;
  std::vector<float> row(static_cast<std::size_t>(numCol));
  for (std::int32_t r = 1; r <= numRow; ++r) {
    for (std::int32_t c = 1; c <= numCol; ++c) {
      // A window without any height has nothing to average: the node stays blank.
      float& node = row[c - 1];
      node = GridBlankStored;
      source.FilteredNodeValue(c, r, o.kernel, node);
      range.Add(node);
    }
    target->WriteNodes(row.data(), row.size());
    if (progress) progress->SetPosition(r);
  }
  if (progress) progress->SetVisible(false);
  target->Close(range.Min, range.Max);
  return kExitOk;
}

int Image(TGSGrid& grid, const Options& o) {
  ImageControl image;
  if (o.step)
    grid.ImageGrid(image, 1, false, *o.step);
  else
    grid.ImageGridExternalColors(image, *o.start, *o.interval, o.palette, o.reduce);
  image.SaveToFile(o.operands[1]);
  return kExitOk;
}

// Opens GRID in grid, runs the command on it and closes it.
int OnGrid(GridFile& grid, const Options& o, ProgressBar* progress, const std::function<int()>& command) {
  grid.SetMapped(o.mapped);
  grid.SetProgressBar(progress);
  if (!OpenGrid(grid, o.operands[0])) return kExitError;
  const int status = command();
  grid.CloseGSGrid();
  return status;
}

int Run(const Options& o, char* program) {
  std::optional<TerminalProgressBar> bar;
  if (ProgressWanted(o.quiet)) bar.emplace();
  ProgressBar* progress = bar ? &*bar : nullptr;
  // An application object takes the user's locale into the C library (system
  // error texts in the user's language); the commands without one take it
  // too, so every command words its messages alike.
  std::setlocale(LC_ALL, "");

  if (o.command != "image") {
    GridFileWithBoxes grid;
    return OnGrid(grid, o, progress, [&] {
      if (o.command == "info") return Info(grid);
      if (o.command == "sample") return Sample(grid, o.points);
      if (o.command == "normal") return NormalAt(grid, o.points[0]);
      if (o.command == "filter") return Filter(grid, o, progress);
      // The export works on the open grid and closes it when done.
      grid.WriteXyzFile(o.operands[1]);
      return kExitOk;
    });
  }
  // The component and its images are widgets underneath; no window is shown,
  // so no display is needed either.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  char* qtArgv[] = {program, nullptr};
  QApplication app(qtArgc, qtArgv);
  TGSGrid grid(nullptr);
  return OnGrid(grid, o, progress, [&] { return Image(grid, o); });
}

}  // namespace
}  // namespace orolith::tools

int main(int argc, char** argv) {
  using namespace orolith::tools;
  return ToolMain(kProgram, kUsage, argc, argv, ParseArguments, [argv](const Options& options) {
    // Standard error carries the tool's own messages, which scripts read: the
    // toolkit's remarks about its environment (run-time directory, fonts) are
    // not for them. Its critical and fatal messages get through.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    return Run(options, argv[0]);
  });
}
