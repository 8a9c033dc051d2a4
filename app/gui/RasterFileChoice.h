// The save dialog of "To other format...": one file type per raster format,
// the one chosen last offered first.
#pragma once

#include <optional>
#include <string>

namespace orolith {

class RasterFileChoice {
 public:
  struct Chosen {
    std::string Path;
    std::string Driver;  // GDAL's name of the format
  };
  // nullopt when the user cancelled.
  std::optional<Chosen> Choose();

 private:
  int formatIndex_ = 0;  // in OfferedRasterFormats()
};

}  // namespace orolith
