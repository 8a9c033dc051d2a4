// A product of a window as a conversion runs it: the stages after the
// window's (and after any reprojection, outline or datum stage put before
// them) and the sink that writes the product's file. The window's Products
// dialog and orolith-convert --product both build theirs here.
//
//   ProductConversion p = MakeProductConversion({ProductKind::Slope, parameters, "slope.tif"});
//   RunConversion({source, edges, std::nullopt, p.Stages}, *p.Output, bar, stop);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/products/Products.h"

namespace orolith {

struct ProductRequest {
  ProductKind Kind = ProductKind::Hillshade;
  ProductParameters Parameters;
  std::string OutputPath;
  // GDAL's format; empty: the one OutputPath's extension names.
  std::string Format;
  // The raster products' creation options, as the raster export takes them.
  std::vector<std::string> CreationOptions;
};

// The GDAL format a product's file is written in, from the file's extension
// (any case): for the hillshade, slope and aspect the raster export's
// (.tif, .asc, .nc); for contours .gpkg GeoPackage, .geojson or .json
// GeoJSON, .shp shapefile, .kml KML; .kmz for the overlay. "" for any other.
std::string ProductFormatForPath(ProductKind kind, const std::string& path);

struct ProductConversion {
  std::vector<StageMaker> Stages;
  std::unique_ptr<Sink> Output;
};

// Error, with the message for the user, for a parameter out of range
// (ProductParameterProblem) or a file whose extension names no format of
// the product when no format is given.
ProductConversion MakeProductConversion(const ProductRequest& request);

}  // namespace orolith
