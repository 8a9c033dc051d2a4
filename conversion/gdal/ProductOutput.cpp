/*
 * Builds what a conversion runs to make a product. The product's kind and output extension select
 * a GDAL format. MakeProductConversion checks the parameters, settles the format and then chooses
 * the sink. Hillshade, slope and aspect add a TerrainStage before a RasterSink. Contours go
 * straight to a ContourSink. The overlay uses an OverlaySink, with a hillshade stage before it
 * only when no palette is given.
 */
#include "conversion/gdal/ProductOutput.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "conversion/gdal/ContourSink.h"
#include "conversion/gdal/GridDataset.h"
#include "conversion/gdal/OverlaySink.h"
#include "conversion/gdal/RasterSink.h"
#include "conversion/products/Palette.h"
#include "conversion/products/Terrain.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// ".gpkg" of "lines.GPKG"; "" without one.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot that comes before the last slash belongs to a directory, so "a.b/file" gives "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return extension;
}

// Ground metres of one unit of a projected grid's coordinates.
double MetresPerUnit(const GridGeometry& grid) {
  // A geographic grid gives 1 here, not a metre count. Linear units that are zero or negative also
  // fall back to 1.
  if (grid.Geographic()) return 1;
  const double metres = GridSpatialReference(grid).GetLinearUnits();
  return metres > 0 ? metres : 1;
}

StageMaker TerrainStageMaker(const TerrainSettings& settings) {
  // The settings are copied into the maker so that it outlives the request. Metres per unit come
  // from the geometry of the reader the stage is given, which may follow earlier stages.
  return [settings](GridReader& input) {
    return std::make_unique<TerrainStage>(input, settings, MetresPerUnit(input.Geometry()));
  };
}

}  // namespace

std::string ProductFormatForPath(ProductKind kind, const std::string& path) {
  if (IsTerrainProduct(kind)) return RasterDriverForPath(path);
  const std::string extension = LowerExtension(path);
  // An overlay accepts only .kmz, and any other extension gives "" instead of falling through to
  // the vector formats.
  if (kind == ProductKind::Overlay) return extension == ".kmz" ? "KMZ" : "";
  if (extension == ".gpkg") return "GPKG";
  if (extension == ".geojson" || extension == ".json") return "GeoJSON";
  if (extension == ".shp") return "ESRI Shapefile";
  if (extension == ".kml") return "KML";
  return {};
}

ProductConversion MakeProductConversion(const ProductRequest& request) {
  const ProductParameters& p = request.Parameters;
  // Parameters are checked before the format, so a bad parameter is reported even when the
  // extension is also wrong.
  if (const std::optional<std::string> problem = ProductParameterProblem(request.Kind, p)) throw Error(*problem);
  const ProductInfo& info = ProductOf(request.Kind);
  std::string format = request.Format.empty() ? ProductFormatForPath(request.Kind, request.OutputPath) : request.Format;
  if (format.empty()) {
    std::string offered;
    // The offered extensions are joined with ", ", for example ".tif, .asc, .nc".
    for (const std::string& e : info.Extensions) offered += (offered.empty() ? "" : ", ") + e;
    throw Error(std::string(info.Title) + " files end in " + offered + ": the extension of " + request.OutputPath +
                " names none of them");
  }

  ProductConversion product;
  switch (request.Kind) {
    case ProductKind::Hillshade:
    case ProductKind::Slope:
    case ProductKind::Aspect: {
      product.Stages.push_back(TerrainStageMaker(TerrainSettingsOf(request.Kind, p)));
      // A GeoTIFF product is left uncompressed, as gdaldem leaves it:
      // compressing would take longer than making the product. The request's
      // options (COMPRESS=DEFLATE) go over this.
      std::vector<std::string> options;
      if (format == "GTiff") options = {"COMPRESS=NONE", "PREDICTOR=1"};
      // RasterCreationOptions lets a later option replace an earlier one with the same key. So a
      // request's COMPRESS=DEFLATE, appended after COMPRESS=NONE, wins over both it and the
      // GeoTIFF default.
      options.insert(options.end(), request.CreationOptions.begin(), request.CreationOptions.end());
      RasterExportRequest raster{request.OutputPath, format, options};
      // Only the hillshade's values are grey levels, so slope and aspect keep their sample type.
      raster.Bytes = request.Kind == ProductKind::Hillshade;
      product.Output = std::make_unique<RasterSink>(std::move(raster));
      break;
    }
    case ProductKind::Contours:
      product.Output =
          std::make_unique<ContourSink>(ContourRequest{request.OutputPath, format, p.Interval, p.Offset, p.Levels});
      break;
    case ProductKind::Overlay: {
      OverlayRequest overlay{request.OutputPath, std::nullopt};
      // Without a palette, a hillshade stage supplies grey levels that the sink writes as grey and
      // alpha. With a palette, the heights themselves are coloured and no stage is added.
      if (p.Palette.empty())
        product.Stages.push_back(TerrainStageMaker(TerrainSettingsOf(ProductKind::Hillshade, p)));
      else
        overlay.Colours = ParsePalette(p.Palette);
      product.Output = std::make_unique<OverlaySink>(std::move(overlay));
      break;
    }
  }
  return product;
}

}  // namespace orolith
