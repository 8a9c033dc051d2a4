// What the window's Products dialog holds, apart from its widgets: the
// fields as typed, read into a product's request with the same ranges and
// words as orolith-convert --product (Products.h), the file's name kept to
// the product's formats, and the fields as the settings keep them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "conversion/gdal/ProductOutput.h"
#include "conversion/products/Products.h"

namespace orolith {

struct ProductEntries {
  ProductKind kind = ProductKind::Hillshade;
  // The sun and the vertical exaggeration (the hillshade; the overlay
  // without a palette).
  std::string azimuth = "315", altitude = "45", zFactor = "1";
  bool slopePercent = false;
  std::string interval = "50", offset = "0";
  // The overlay's palette: empty for the shaded relief in grey, a palette's
  // name or colour stops (ParsePalette).
  std::string palette;
  std::string file;

  bool operator==(const ProductEntries&) const = default;
};

// The entries read: the request, or why not, as the user is told it.
struct ProductChoice {
  std::optional<ProductRequest> request;
  std::string problem;
};

// Numbers are read with separator as the decimal point ("." is taken too).
// Only the fields kind uses are read.
ProductChoice ReadProductEntries(const ProductEntries& entries, char separator);

// The file named for kind: with kind's first extension instead of its own
// when that names none of kind's formats; as it is when it does, and when
// it is empty.
std::string FileForProduct(ProductKind kind, const std::string& file);

// The save dialog's filter for kind's files, one entry per extension
// ("GeoTIFF|*.tif|...").
std::string ProductFileFilter(ProductKind kind);

// The entries as the settings keep them (key, text), and back: a key that
// is missing or does not read leaves the default.
std::map<std::string, std::string> ProductEntriesToSettings(const ProductEntries& entries);
ProductEntries ProductEntriesFromSettings(const std::map<std::string, std::string>& values);

}  // namespace orolith
