/*
 * Writes a grid as a KMZ archive for Google Earth. PictureDataset wraps the grid's GridDataset and
 * colours one row at a time into byte bands, and GDAL's PNG driver copies it to a staged file
 * beside the output. Write takes the overlay's box from the grid's geotransform, and OverlayKml
 * turns it into a ground overlay. PackKmz zips that KML and the PNG into the staged path. The
 * loose PNG and its .aux.xml are then deleted and the archive is committed.
 */
#include "conversion/gdal/OverlaySink.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "conversion/gdal/GdalSupport.h"
#include "conversion/gdal/GridDataset.h"
#include "platform/Errors.h"
#include "platform/StagedOutput.h"

namespace orolith {

namespace {

// Both the zip entry in PackKmz and the href in the KML use this name, so the two always match.
constexpr char kPicture[] = "overlay.png";

// The picture as a GDAL dataset of byte bands, grey and alpha or red, green,
// blue and alpha, coloured a row at a time from the grid's values.
class PictureDataset final : public GDALDataset {
 public:
  // With a palette there are four bands (RGBA), and without one there are two (grey and alpha).
  // row_ holds one row of floats, and pixels_ holds the same row with the channels of each pixel
  // interleaved.
  PictureDataset(GridDataset& values, const Palette* colours)
      : values_(values), colours_(colours), channels_(colours ? 4 : 2) {
    nRasterXSize = values.GetRasterXSize();
    nRasterYSize = values.GetRasterYSize();
    eAccess = GA_ReadOnly;
    row_.resize(static_cast<std::size_t>(nRasterXSize));
    pixels_.resize(row_.size() * static_cast<std::size_t>(channels_));
    for (int band = 1; band <= channels_; ++band) SetBand(band, new Channel(this, band));
  }

  // Pixel channel (0-based) of row y into out.
  CPLErr ReadChannel(int y, int channel, GByte* out) {
    // GDAL asks each band for the same row in turn, so the row is read and coloured only once and
    // the later bands just copy their channel out. The marker is reset first so that a failed read
    // is not taken for a coloured row, and the next call reads again.
    if (y != colouredRow_) {
      colouredRow_ = -1;
      const GSpacing size = sizeof(float);
      // The pixel spacing is one float, and the line spacing is one row of floats.
      if (values_.ReadRows(0, nRasterXSize, y, 1, row_.data(), GDT_Float32, size, size * nRasterXSize) != CE_None)
        return CE_Failure;
      Colour();
      colouredRow_ = y;
    }
    // Channel c of pixel x sits at x * channels_ + c. For example, with four channels the blue
    // byte of pixel 3 is byte 14.
    for (std::size_t x = 0; x < row_.size(); ++x) out[x] = pixels_[x * channels_ + static_cast<std::size_t>(channel)];
    return CE_None;
  }

 private:
  // Each block is one whole row (nBlockYSize is 1), so IReadBlock's block row is the raster row.
  class Channel final : public GDALRasterBand {
   public:
    Channel(PictureDataset* owner, int band) : owner_(owner) {
      poDS = owner;
      nBand = band;
      eDataType = GDT_Byte;
      nRasterXSize = owner->nRasterXSize;
      nRasterYSize = owner->nRasterYSize;
      nBlockXSize = nRasterXSize;
      nBlockYSize = 1;
    }
    GDALColorInterp GetColorInterpretation() override {
      // The last band is always alpha. With two bands, band 1 is grey, and with four, bands 1 to 3
      // are red, green and blue.
      if (nBand == owner_->channels_) return GCI_AlphaBand;
      if (owner_->channels_ == 2) return GCI_GrayIndex;
      return nBand == 1 ? GCI_RedBand : nBand == 2 ? GCI_GreenBand : GCI_BlueBand;
    }

   protected:
    CPLErr IReadBlock(int, int row, void* data) override {
      return owner_->ReadChannel(row, nBand - 1, static_cast<GByte*>(data));
    }

   private:
    PictureDataset* const owner_;
  };

  // A palette maps each value to RGBA. Without one, NaN (no data) becomes grey 0 with alpha 0,
  // which is transparent. Any other value is cast to a byte as its grey level, with alpha 255.
  void Colour() {
    GByte* p = pixels_.data();
    for (const float value : row_) {
      if (colours_) {
        const Rgba c = colours_->At(value);
        *p++ = c.R;
        *p++ = c.G;
        *p++ = c.B;
        *p++ = c.A;
      } else if (std::isnan(value)) {
        *p++ = 0;
        *p++ = 0;
      } else {
        *p++ = static_cast<GByte>(value);
        *p++ = 255;
      }
    }
  }

  GridDataset& values_;
  const Palette* const colours_;
  const int channels_;
  std::vector<float> row_;
  std::vector<GByte> pixels_;
  // -1 means no row is held yet.
  int colouredRow_ = -1;
};

std::string Degrees(double value) {
  char text[32];
  // General format with 15 significant digits, so 12.5 gives "12.5" and not a padded fixed form.
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
  return std::string(text, end);
}

// Longitudes as Google Earth takes them: -180 .. 180.
double OnTheGlobe(double longitude) {
  // Only one wrap of 360 is applied: 190 gives -170, and -200 gives 160.
  if (longitude > 180) return longitude - 360;
  if (longitude < -180) return longitude + 360;
  return longitude;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The file's name without its directory and extension.
std::string OverlayName(const std::string& path) {
  // For example, "/out/alps.kmz" gives "alps". A name whose only dot is its first character, such
  // as ".kmz", is kept whole.
  std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The archive at path: doc.kml first, which Google Earth takes as the
// document, then the picture from picturePath, stored without compressing it
// again.
bool PackKmz(const std::string& path, const std::string& kml, const std::string& picturePath) {
  // Each step runs only if the one before it succeeded. If doc.kml fails, the picture is never
  // opened and the copy loop is skipped. The picture is copied in 1 MiB chunks.
  void* zip = CPLCreateZip(path.c_str(), nullptr);
  if (!zip) return false;
  bool ok = CPLCreateFileInZip(zip, "doc.kml", nullptr) == CE_None &&
            CPLWriteFileInZip(zip, kml.data(), static_cast<int>(kml.size())) == CE_None &&
            CPLCloseFileInZip(zip) == CE_None;
  CPLStringList stored;
  stored.AddString("COMPRESSED=NO");
  VSILFILE* picture = ok ? VSIFOpenL(picturePath.c_str(), "rb") : nullptr;
  ok = picture && CPLCreateFileInZip(zip, kPicture, stored.List()) == CE_None;
  std::vector<char> chunk(std::size_t{1} << 20);
  while (ok) {
    const std::size_t read = VSIFReadL(chunk.data(), 1, chunk.size(), picture);
    if (read == 0) break;
    ok = CPLWriteFileInZip(zip, chunk.data(), static_cast<int>(read)) == CE_None;
  }
  // A read of 0 bytes ends the loop on both end of file and error, and VSIFEofL tells the two
  // apart.
  if (picture) {
    // A read that ends before the end of the file is a failure.
    ok = ok && VSIFEofL(picture) && CPLCloseFileInZip(zip) == CE_None;
    VSIFCloseL(picture);
  }
  // The zip is closed on every path, so a failed pack still releases it, and it reports failure if
  // any step failed.
  return CPLCloseZip(zip) == CE_None && ok;
}

}  // namespace

// The name and the href are escaped for XML. East and west are wrapped into -180..180, and north
// and south are written as given.
std::string OverlayKml(const std::string& name, const std::string& picture, double north, double south,
                       double east, double west) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
         "  <GroundOverlay>\n"
         "    <name>" + Escaped(name) + "</name>\n"
         "    <Icon><href>" + Escaped(picture) + "</href></Icon>\n"
         "    <LatLonBox>\n"
         "      <north>" + Degrees(north) + "</north>\n"
         "      <south>" + Degrees(south) + "</south>\n"
         "      <east>" + Degrees(OnTheGlobe(east)) + "</east>\n"
         "      <west>" + Degrees(OnTheGlobe(west)) + "</west>\n"
         "    </LatLonBox>\n"
         "  </GroundOverlay>\n"
         "</kml>\n";
}

// The driver lookup and the geographic check come before anything is staged, so refusing the grid
// leaves no file behind.
void OverlaySink::Write(GridReader& grid, ConversionProgress& progress) {
  const GridGeometry& geometry = grid.Geometry();
  const std::string& path = request_.OutputPath;
  auto cannotWrite = [&](const std::string& why) { return CannotWrite(path, why); };

  GdalMessages messages;
  GDALDriver& png = WritingFormat("PNG", GDAL_DCAP_RASTER, path, geometry);
  if (!geometry.Geographic())
    throw cannotWrite("a Google Earth overlay lies on latitude and longitude, and this grid is projected");

  double box[6];
  GridGeoTransform(geometry, box);
  // box[0] and box[3] are the west and north edges, and box[1] and box[5] are the column and row
  // steps. For example, north 47 with box[5] = -0.001 and 1000 rows gives south 46.
  const double north = box[3], south = box[3] + box[5] * static_cast<double>(geometry.RowCount());
  const double west = box[0], east = box[0] + box[1] * static_cast<double>(geometry.ColCount());

  std::optional<GridDataset> values;
  try {
    // NaN is the no-data value, so nodes without data reach Colour as NaN.
    values.emplace(grid, GDT_Float32, std::numeric_limits<double>::quiet_NaN());
  } catch (const Error& e) {
    throw cannotWrite(e.what());
  }
  PictureDataset picture(*values, request_.Colours ? &*request_.Colours : nullptr);

  StagedOutput staged(path);
  // Clearing here means that only messages from writing count as failures.
  messages.Clear();
  auto failure = [&](const char* otherwise) { return cannotWrite(WriteFailure(staged, messages, otherwise)); };
  // The picture is written beside the archive, then stored in it as it is.
  const std::string picturePath = staged.StagedPath() + ".png";
  GDALDataset* image = png.CreateCopy(picturePath.c_str(), &picture, FALSE, nullptr, &GdalProgress, &progress);
  if (image) GDALClose(image);

  // A stop is checked first, then the grid reader's own error. Either one takes precedence over
  // GDAL's more general failure.
  progress.CheckStop();
  if (values->ReadFailure()) throw Error(*values->ReadFailure());
  if (!image || !messages.failures.empty()) throw failure("GDAL could not write the picture");
  if (!PackKmz(staged.StagedPath(), OverlayKml(OverlayName(path), kPicture, north, south, east, west), picturePath))
    throw failure("GDAL could not write the archive");
  // Only the archive is put in place.
  VSIUnlink(picturePath.c_str());
  // The PNG driver may write an .aux.xml beside the picture, so it is removed as well.
  VSIUnlink((picturePath + ".aux.xml").c_str());
  staged.Commit();
}

}  // namespace orolith
