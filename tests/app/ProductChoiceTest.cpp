// The Products dialog's fields read apart from its widgets: numbers in the
// user's separator, only the fields the product takes, the library's ranges
// and formats in its own words; the file kept to the product's formats; the
// fields through the settings and back.
#include <gtest/gtest.h>

#include <string>

#include "app/ProductChoice.h"

namespace orolith {
namespace {

// Builds entries with only the kind and the file set, so every other field keeps its default.
ProductEntries Entries(ProductKind kind, const std::string& file) {
  ProductEntries e;
  e.kind = kind;
  e.file = file;
  return e;
}

TEST(ProductChoice, FieldsReadIntoTheRequest) {
  ProductEntries shade = Entries(ProductKind::Hillshade, "r.tif");
  shade.azimuth = " 270,5 ";
  shade.altitude = "30";
  // With ',' as the separator, "2.5" must still read as 2.5, and the blanks around " 270,5 " must
  // be dropped.
  shade.zFactor = "2.5";  // "." taken beside the user's ","
  const ProductChoice read = ReadProductEntries(shade, ',');
  // request is empty on refusal, and problem then says why, so it is printed when the assertion
  // fails.
  ASSERT_TRUE(read.request) << read.problem;
  EXPECT_EQ(read.request->Kind, ProductKind::Hillshade);
  EXPECT_EQ(read.request->Parameters.Azimuth, 270.5);
  EXPECT_EQ(read.request->Parameters.Altitude, 30);
  EXPECT_EQ(read.request->Parameters.ZFactor, 2.5);
  EXPECT_EQ(read.request->OutputPath, "r.tif");

  ProductEntries lines = Entries(ProductKind::Contours, "c.gpkg");
  lines.interval = "25";
  lines.offset = "-5";
  lines.azimuth = "not read";  // the sun is no contours' field
  lines.palette = "terrain";
  // The azimuth "not read" does not cause a refusal because contours do not read it. The palette
  // is not carried into the request for contours either, which leaves it empty.
  const ProductChoice contours = ReadProductEntries(lines, '.');
  ASSERT_TRUE(contours.request) << contours.problem;
  EXPECT_EQ(contours.request->Parameters.Interval, 25);
  EXPECT_EQ(contours.request->Parameters.Offset, -5);
  EXPECT_EQ(contours.request->Parameters.Palette, "");

  ProductEntries tints = Entries(ProductKind::Overlay, "o.kmz");
  tints.palette = "terrain";
  tints.altitude = "";  // the colour relief takes no sun
  // An empty altitude is accepted because the overlay does not read it.
  const ProductChoice overlay = ReadProductEntries(tints, '.');
  ASSERT_TRUE(overlay.request) << overlay.problem;
  EXPECT_EQ(overlay.request->Parameters.Palette, "terrain");

  ProductEntries percent = Entries(ProductKind::Slope, "s.asc");
  percent.slopePercent = true;
  // Checks that the request exists before reading SlopePercent from it in the next line.
  ASSERT_TRUE(ReadProductEntries(percent, '.').request);
  EXPECT_TRUE(ReadProductEntries(percent, '.').request->Parameters.SlopePercent);
}

TEST(ProductChoice, RefusalsSayWhatIsWrong) {
  struct Case {
    ProductEntries entries;
    const char* problem;
  };
  // Builds entries of a kind and file, then applies one change to them, so each case differs from
  // a valid entry in one field.
  auto with = [](ProductKind kind, const char* file, auto change) {
    ProductEntries e = Entries(kind, file);
    change(e);
    return e;
  };
  // Messages name the field and quote the bad text or give the number read. A nullptr problem
  // means the message need only contain the bad colour "zz0000", as its exact wording belongs to
  // the palette reader. A blank file name and an extension the product does not write are refused
  // too.
  const Case cases[] = {
      {with(ProductKind::Hillshade, "r.tif", [](ProductEntries& e) { e.azimuth = "north"; }),
       "The sun's azimuth must be a number, not \"north\""},
      {with(ProductKind::Hillshade, "r.tif", [](ProductEntries& e) { e.altitude = "95"; }),
       "The sun's altitude must lie between 0 and 90 degrees, not 95"},
      {with(ProductKind::Overlay, "o.kmz", [](ProductEntries& e) { e.zFactor = "1.5x"; }),
       "The vertical exaggeration must be a number, not \"1.5x\""},
      {with(ProductKind::Contours, "c.gpkg", [](ProductEntries& e) { e.interval = "0"; }),
       "The contour interval must be at least 0.01 m, not 0"},
      {with(ProductKind::Overlay, "o.kmz", [](ProductEntries& e) { e.palette = "0:zz0000"; }), nullptr},
      {Entries(ProductKind::Slope, " "), "Give the file the Slope is written to"},
      {Entries(ProductKind::Contours, "c.tif"),
       "Contour lines files end in .gpkg, .geojson, .shp, .kml: the extension of c.tif names none of them"},
  };
  // Each case must yield no request. Its problem is then compared whole, or searched for the bad
  // colour.
  for (const Case& c : cases) {
    const ProductChoice read = ReadProductEntries(c.entries, '.');
    EXPECT_FALSE(read.request) << c.entries.file;
    if (c.problem)
      EXPECT_EQ(read.problem, c.problem);
    else
      EXPECT_NE(read.problem.find("zz0000"), std::string::npos) << read.problem;
  }
}

// A wrong extension is replaced and an accepted one is kept even in upper case. A name without an
// extension gets the product's default. A dot in a directory name, or a name's leading dot, is not
// taken for an extension, and an empty name stays empty.
TEST(ProductChoice, TheFileTakesTheProductsExtension) {
  const struct {
    ProductKind kind;
    const char* file;
    const char* kept;
  } cases[] = {
      {ProductKind::Contours, "/d/lux.tif", "/d/lux.gpkg"},
      {ProductKind::Contours, "/d/lux.SHP", "/d/lux.SHP"},
      {ProductKind::Slope, "/d/lux.kmz", "/d/lux.tif"},
      {ProductKind::Slope, "/d/lux.asc", "/d/lux.asc"},
      {ProductKind::Overlay, "/d.x/lux", "/d.x/lux.kmz"},
      {ProductKind::Overlay, "/d/.hidden", "/d/.hidden.kmz"},
      {ProductKind::Aspect, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileForProduct(c.kind, c.file), c.kept) << c.file;
  // The filter alternates a description and a pattern, all joined by "|".
  EXPECT_EQ(ProductFileFilter(ProductKind::Hillshade), "GeoTIFF|*.tif|ESRI ASCII grid|*.asc|netCDF|*.nc");
  EXPECT_EQ(ProductFileFilter(ProductKind::Overlay), "Google Earth KMZ|*.kmz");
}

TEST(ProductChoice, TheSettingsKeepEveryField) {
  ProductEntries e = Entries(ProductKind::Overlay, "/d/o.kmz");
  e.azimuth = "10";
  e.altitude = "20";
  e.zFactor = "3";
  e.slopePercent = true;
  e.interval = "5";
  e.offset = "1";
  e.palette = "0:000000,9:ffffff";
  // The round trip must keep every field, even those the Overlay does not read, such as the sun
  // and contour fields.
  EXPECT_EQ(ProductEntriesFromSettings(ProductEntriesToSettings(e)), e);
  // What does not read leaves the default.
  EXPECT_EQ(ProductEntriesFromSettings({{"Product", "relief"}, {"Colour", "red"}}), ProductEntries{});
}

}  // namespace
}  // namespace orolith
