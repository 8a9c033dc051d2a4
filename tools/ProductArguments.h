// orolith-convert --product KIND OUT and the products' parameters: read
// here, apart from the tool's other options, and checked with the same
// ranges and words as the window's Products dialog (Products.h). Writing a
// product needs GDAL's library: the full build does it (ConvertFullBuild.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/products/Products.h"
#include "platform/CommandLine.h"

namespace orolith::tools {

struct ProductArguments {
  std::optional<ProductKind> kind;
  std::string file;
  ProductParameters parameters;
  // --co of a shaded relief, slope or aspect, as --raster takes them.
  std::vector<std::string> creationOptions;
  // The options given, for the ones that go with another product.
  std::vector<std::string> given;
};

// The words with "--product KIND OUT" taken out into product (OUT is the
// word after KIND). UsageError for an unknown kind or a missing file.
std::vector<std::string> TakeProductWords(const std::vector<std::string>& words, ProductArguments& product);

// --interval, --offset, --levels, --azimuth, --altitude, --z-factor,
// --slope-percent and --palette.
void AddProductOptions(CommandLine& line, ProductArguments& product);

// After the line is read: UsageError for a product option without
// --product or with a product that takes no such option, for contours
// without --interval or --levels, and for a value out of range.
void CheckProductArguments(const ProductArguments& product);

}  // namespace orolith::tools
