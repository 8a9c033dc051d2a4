// A Google Earth overlay of a conversion's grid: a KMZ file holding doc.kml,
// one ground overlay whose box is the grid's outer edges (each pixel's
// centre on its node, as in the rasters), and overlay.png, the picture, one
// pixel per node, north up, no data transparent. Google Earth, QGIS and
// GDAL open it in place. The picture is written through GDAL's PNG writer a
// row at a time, so the grid is never held whole; the file replaces an
// earlier one only when complete.
#pragma once

#include <optional>
#include <string>

#include "conversion/Sink.h"
#include "conversion/products/Palette.h"

namespace orolith {

struct OverlayRequest {
  std::string OutputPath;
  // The grid's heights coloured on this palette; without one the grid's
  // values are a shaded relief's grey levels (1 .. 255, no data NaN).
  std::optional<Palette> Colours;
};

// Failures raise an Error: the grid reader's own; "Can not create <file>:
// <why>" when the output cannot be begun or put in place; "Can not write
// <file>: <why>" for a grid without nodes or not on latitude and longitude,
// and what GDAL reports while writing. A stop ends it (ConversionStopped)
// and leaves nothing.
class OverlaySink : public Sink {
 public:
  explicit OverlaySink(OverlayRequest request) : request_(std::move(request)) {}
  void Write(GridReader& grid, ConversionProgress& progress) override;

 private:
  OverlayRequest request_;
};

// The KML of an overlay called name showing picture over the box.
std::string OverlayKml(const std::string& name, const std::string& picture, double north, double south,
                       double east, double west);

}  // namespace orolith
