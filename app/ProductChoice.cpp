/*
 * Reads the Products dialog's typed fields into a ProductRequest, or into the message the user is
 * given instead. It also fits the output file's name to the product's formats, builds the save
 * dialog's filter and stores the fields as settings entries. ReadProductEntries reads only the
 * numbers the chosen kind uses. It then leaves ranges and extension to MakeProductConversion,
 * whose error text reaches the user unchanged.
 */
#include "app/ProductChoice.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/DecimalScanner.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// The name each extension's file type has in the save dialog.
const char* FileTypeTitle(const std::string& extension) {
  static const std::pair<const char*, const char*> titles[] = {
      {".tif", "GeoTIFF"},    {".asc", "ESRI ASCII grid"}, {".nc", "netCDF"},
      {".gpkg", "GeoPackage"}, {".geojson", "GeoJSON"},     {".shp", "Shapefile"},
      {".kml", "KML"},         {".kmz", "Google Earth KMZ"}};
  for (const auto& [e, title] : titles)
    if (extension == e) return title;
  // An extension missing from the table gets an empty title in the filter.
  return "";
}

std::string Trimmed(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // For all-blank text, first is end and last is begin, so the result is empty.
  return first < last ? std::string(first, last) : std::string();
}

// A whole field as a number, or the problem.
std::optional<double> Number(const std::string& text, char separator) {
  const std::string t = Trimmed(text);
  const DecimalForm form{separator, true, true, false, false};
  const std::optional<ScannedDecimal> scanned = ScanDecimal(t, form);
  // Trailing text refuses the field: "45°" scans 2 of its characters, not all.
  if (!scanned || scanned->Length() != t.size()) return std::nullopt;
  return scanned->ToDouble();
}

ProductChoice Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

}  // namespace

ProductChoice ReadProductEntries(const ProductEntries& e, char separator) {
  ProductParameters p;
  p.Palette = Trimmed(e.palette);
  // An overlay without a palette is shaded relief, so it reads the sun and exaggeration fields as
  // the hillshade does.
  const bool shaded = e.kind == ProductKind::Hillshade || (e.kind == ProductKind::Overlay && p.Palette.empty());
  // Each row ties a field's text to the parameter it fills, through a reference into p, so one
  // loop reads, stores and names them all.
  struct Field {
    bool used;
    const std::string& text;
    double& value;
    const char* name;
  };
  const Field fields[] = {
      {shaded, e.azimuth, p.Azimuth, "The sun's azimuth"},
      {shaded, e.altitude, p.Altitude, "The sun's altitude"},
      {shaded, e.zFactor, p.ZFactor, "The vertical exaggeration"},
      {e.kind == ProductKind::Contours, e.interval, p.Interval, "The contour interval"},
      {e.kind == ProductKind::Contours, e.offset, p.Offset, "The contours' offset"},
  };
  for (const Field& f : fields) {
    // Fields the kind does not use are neither read nor checked. Junk in them refuses nothing, and
    // their parameters keep ProductParameters' values.
    if (!f.used) continue;
    const std::optional<double> value = Number(f.text, separator);
    // The first unreadable field refuses the whole entry; fields after it are not looked at.
    if (!value) return Refused(std::string(f.name) + " must be a number, not \"" + Trimmed(f.text) + "\"");
    f.value = *value;
  }
  p.SlopePercent = e.kind == ProductKind::Slope && e.slopePercent;
  // Only the overlay keeps a palette.
  if (e.kind != ProductKind::Overlay) p.Palette.clear();

  ProductRequest request{e.kind, p, Trimmed(e.file), {}, {}};
  if (request.OutputPath.empty())
    return Refused(std::string("Give the file the ") + ProductOf(e.kind).Title + " is written to");
  // The library's own check, in its words: the ranges and the extension.
  try {
    // Called only for the check it throws; the conversion it returns is dropped.
    MakeProductConversion(request);
  } catch (const Error& error) {
    return Refused(error.what());
  }
  return {request, {}};
}

std::string FileForProduct(ProductKind kind, const std::string& file) {
  if (file.empty() || !ProductFormatForPath(kind, file).empty()) return file;
  const std::size_t slash = file.rfind('/');
  const std::size_t dot = file.rfind('.');
  // A dot counts as an extension only after the last slash and not as a name's first character.
  // Example: "a/b.txt" becomes "a/b" plus the first extension, while "a/.dem" keeps its dot and
  // has the extension appended.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? file.substr(0, dot) : file) + ProductOf(kind).Extensions.front();
}

std::string ProductFileFilter(ProductKind kind) {
  std::string filter;
  for (const std::string& extension : ProductOf(kind).Extensions)
    filter += (filter.empty() ? "" : "|") + std::string(FileTypeTitle(extension)) + "|*" + extension;
  return filter;
}

std::map<std::string, std::string> ProductEntriesToSettings(const ProductEntries& e) {
  return {{"Product", ProductOf(e.kind).Name},
          {"Azimuth", e.azimuth},
          {"Altitude", e.altitude},
          {"ZFactor", e.zFactor},
          {"SlopePercent", e.slopePercent ? "1" : "0"},
          {"Interval", e.interval},
          {"Offset", e.offset},
          {"Palette", e.palette},
          {"File", e.file}};
}

ProductEntries ProductEntriesFromSettings(const std::map<std::string, std::string>& values) {
  ProductEntries e;
  for (const auto& [key, value] : values) {
    if (key == "Product") {
      // An unknown product name keeps the default kind.
      if (const std::optional<ProductKind> kind = ProductNamed(value)) e.kind = *kind;
    } else if (key == "SlopePercent") {
      // Any text but "1" reads as false.
      e.slopePercent = value == "1";
    } else {
      std::string* text = key == "Azimuth"    ? &e.azimuth
                          : key == "Altitude" ? &e.altitude
                          : key == "ZFactor"  ? &e.zFactor
                          : key == "Interval" ? &e.interval
                          : key == "Offset"   ? &e.offset
                          : key == "Palette"  ? &e.palette
                          : key == "File"     ? &e.file
                                              : nullptr;
      // Unknown keys are ignored.
      if (text) *text = value;
    }
  }
  return e;
}

}  // namespace orolith
