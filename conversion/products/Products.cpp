/*
 * Holds the product table shared by the dialog and the command line, lookups into it, and the
 * checks and conversions of product parameters. ProductParameterProblem looks only at the
 * parameters the kind uses and returns the first problem in a fixed order, worded by OutsideRange
 * or by the palette parser. TerrainSettingsOf copies the shading and slope fields into the terrain
 * stage's settings.
 */
#include "conversion/products/Products.h"

#include <cmath>

#include "conversion/products/Palette.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"

namespace orolith {

namespace {

// "The sun's azimuth must lie between 0 and 360 degrees, not 400".
std::optional<std::string> OutsideRange(const char* what, double value, double low, double high, const char* unit) {
  // The bounds are inclusive; a NaN or infinite value fails isfinite and is reported as out of
  // range.
  if (std::isfinite(value) && value >= low && value <= high) return std::nullopt;
  return std::string(what) + " must lie between " + FormatGeneral(low) + " and " + FormatGeneral(high) + " " +
         unit + ", not " + FormatGeneral(value);
}

}  // namespace

const std::vector<ProductInfo>& Products() {
  static const std::vector<ProductInfo> products{
      {ProductKind::Hillshade, "hillshade", "Shaded relief", {".tif", ".asc", ".nc"}},
      {ProductKind::Slope, "slope", "Slope", {".tif", ".asc", ".nc"}},
      {ProductKind::Aspect, "aspect", "Aspect", {".tif", ".asc", ".nc"}},
      {ProductKind::Contours, "contours", "Contour lines", {".gpkg", ".geojson", ".shp", ".kml"}},
      {ProductKind::Overlay, "overlay", "Google Earth overlay", {".kmz"}},
  };
  return products;
}

const ProductInfo& ProductOf(ProductKind kind) {
  for (const ProductInfo& p : Products())
    if (p.Kind == kind) return p;
  // A kind missing from the table falls back to the first entry, the hillshade, rather than
  // failing.
  return Products().front();
}

std::optional<ProductKind> ProductNamed(const std::string& name) {
  // The match is exact and case-sensitive: "Hillshade" is not found.
  for (const ProductInfo& p : Products())
    if (name == p.Name) return p.Kind;
  return std::nullopt;
}

bool IsTerrainProduct(ProductKind kind) {
  return kind == ProductKind::Hillshade || kind == ProductKind::Slope || kind == ProductKind::Aspect;
}

std::optional<std::string> ProductParameterProblem(ProductKind kind, const ProductParameters& p) {
  // An overlay with a palette is a colour relief, so the sun and the exaggeration are not checked
  // for it.
  const bool shaded = kind == ProductKind::Hillshade || (kind == ProductKind::Overlay && p.Palette.empty());
  if (shaded) {
    if (auto problem = OutsideRange("The sun's azimuth", p.Azimuth, 0, 360, "degrees")) return problem;
    if (auto problem = OutsideRange("The sun's altitude", p.Altitude, 0, 90, "degrees")) return problem;
    if (!(std::isfinite(p.ZFactor) && p.ZFactor > 0))
      return "The vertical exaggeration must be greater than 0, not " + FormatGeneral(p.ZFactor);
  }
  if (kind == ProductKind::Contours) {
    // Given levels take the place of the interval and offset, so those two are checked only when
    // no levels are given.
    if (!p.Levels.empty()) {
      if (p.Levels.size() > kMaxContourLevels)
        return "At most " + FormatInteger(kMaxContourLevels) + " contour levels can be given, not " +
               FormatInteger(static_cast<std::int64_t>(p.Levels.size()));
      for (const double level : p.Levels)
        if (!std::isfinite(level)) return "A contour level must be a number, not " + FormatGeneral(level);
    } else {
      if (!(std::isfinite(p.Interval) && p.Interval >= kMinContourInterval))
        return "The contour interval must be at least " + FormatGeneral(kMinContourInterval) + " m, not " +
               FormatGeneral(p.Interval);
      if (!std::isfinite(p.Offset)) return "The contours' offset must be a number, not " + FormatGeneral(p.Offset);
    }
  }
  if (kind == ProductKind::Overlay && !p.Palette.empty()) {
    try {
      // The palette is parsed only for its error message; the Palette it builds is discarded.
      ParsePalette(p.Palette);
    } catch (const Error& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

TerrainSettings TerrainSettingsOf(ProductKind kind, const ProductParameters& p) {
  TerrainSettings s;
  // Any kind other than slope or aspect, the overlay and contours included, maps to the hillshade.
  s.Product = kind == ProductKind::Slope    ? TerrainProduct::Slope
              : kind == ProductKind::Aspect ? TerrainProduct::Aspect
                                            : TerrainProduct::Hillshade;
  s.Azimuth = p.Azimuth;
  s.Altitude = p.Altitude;
  s.ZFactor = p.ZFactor;
  s.SlopePercent = p.SlopePercent;
  return s;
}

}  // namespace orolith
