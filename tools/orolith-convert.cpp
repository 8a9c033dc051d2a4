// orolith-convert: the window's conversions of a window of a tile or a tile
// set and its tile preview, for scripts.
//
// A grid or text conversion is over in a few tenths of a second, of which
// loading GDAL's library and Qt's image encoder (their start-up alone some
// 100 ms) would be most: this program links neither, and hands a command line
// that asks for a raster format, their list or the preview, or names a source
// with raster tiles, over to the full build, orolith-convert-gdal, which takes
// over the process (ToolHandOff.h).
#include <string>
#include <vector>

#include "tools/ConvertTool.h"
#include "tools/ToolHandOff.h"

namespace {

// A command line the full build is for. One that does not read is this
// program's to refuse, as the full build would refuse it.
bool ForTheFullBuild(int argc, char** argv) {
  using namespace orolith;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const tools::ConvertOptions o = tools::ParseConvertArguments(args, nullptr);
    return !o.help && !o.version && tools::NeedsExtras(o);
  } catch (const UsageError&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orolith::tools;
  if (ForTheFullBuild(argc, argv)) return HandOff(kConvertProgram, "orolith-convert-gdal", argv);
  ConvertOptions options;
  return ToolMain(
      kConvertProgram, kConvertUsage, argc, argv,
      [&](const std::vector<std::string>& args) -> ToolFlags { return options = ParseConvertArguments(args, nullptr); },
      [&] { return RunConvert(options, nullptr); });
}
