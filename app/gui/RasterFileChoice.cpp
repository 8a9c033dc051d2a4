/*
 * Shows the save dialog with one filter for each offered raster format, opening on the format
 * chosen last. Returns the path together with that format's GDAL driver.
 */
#include "app/gui/RasterFileChoice.h"

#include <vector>

#include "conversion/gdal/RasterSink.h"
#include "platform/Dialogs.h"

namespace orolith {

std::optional<RasterFileChoice::Chosen> RasterFileChoice::Choose() {
  const std::vector<RasterFormat>& formats = OfferedRasterFormats();
  FileDialogOptions options;
  options.title = "Save As Other Format...";
  for (const RasterFormat& f : formats)
    options.filter += std::string(options.filter.empty() ? "" : "|") + f.Title + "|*" + f.Extension;
  int chosen = formatIndex_;
  options.filterIndex = &chosen;
  // Extension + 1 drops the first character, the dot, of the C string.
  options.defaultExt = formats[static_cast<std::size_t>(chosen)].Extension + 1;
  options.overwritePrompt = true;
  const std::optional<std::string> path = CurrentDialogs().SaveFile(options);
  if (!path) return std::nullopt;
  // The dialog's index is kept only when it is in range; otherwise the previous format supplies
  // the driver.
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < formats.size()) formatIndex_ = chosen;
  return Chosen{*path, formats[static_cast<std::size_t>(formatIndex_)].Driver};
}

}  // namespace orolith
