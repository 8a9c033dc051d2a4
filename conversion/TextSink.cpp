#include "conversion/TextSink.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace orolith {

namespace {

// Every number text is copied with one fixed-size copy into a slot this big,
// whatever its length; the write position then moves by the real length.
constexpr std::size_t kSlot = 40;  // > kMaxGeneralLength + ","
static_assert(kSlot > kMaxGeneralLength + 1);
// The bytes one line's copies touch, slot overrun included.
constexpr std::size_t kMaxLine = kSlot + kSlot + kSlot;
// Where a row holds more columns than this, each longitude is formatted as
// its line is written rather than kept for every row.
constexpr std::int64_t kMaxLongitudeTable = std::int64_t{1} << 18;

// "height\r\n" for every 16-bit value: at most 8 bytes ("-32768\r\n").
struct HeightTexts {
  std::array<std::array<char, 8>, 65536> text{};
  std::array<std::uint8_t, 65536> length{};
  HeightTexts() {
    for (int v = -32768; v <= 32767; ++v) {
      const std::size_t i = static_cast<std::uint16_t>(v);
      char buf[24];
      std::size_t n = FormatInteger(v, buf);
      buf[n++] = '\r';
      buf[n++] = '\n';
      std::memcpy(text[i].data(), buf, n);
      length[i] = static_cast<std::uint8_t>(n);
    }
  }
};

const HeightTexts& Heights() {
  static const HeightTexts table;
  return table;
}

// "height\r\n" of a float: the shortest decimal that reads back as it.
std::size_t FloatHeightText(float z, char separator, char* text) {
  const std::to_chars_result r = std::to_chars(text, text + kSlot - 2, z, std::chars_format::fixed);
  char* end = r.ptr;
  if (separator != '.')
    if (char* point = std::find(text, end, '.'); point != end) *point = separator;
  *end++ = '\r';
  *end++ = '\n';
  return static_cast<std::size_t>(end - text);
}

}  // namespace

// The longitude of every column with the comma that follows it, formatted
// once for all rows where there are not too many columns.
struct TextSink::Texts {
  std::vector<char> lon;  // kSlot bytes per column
  std::vector<std::uint8_t> lonLength;
};

std::string RecordsMessage(std::int64_t records) { return FormatInteger(records) + " records"; }

TextSink::TextSink(std::string path, char separator) : path_(std::move(path)), separator_(separator) {}

TextSink::~TextSink() = default;

void TextSink::Begin(const GridGeometry& grid) {
  grid_ = &grid;
  texts_ = std::make_unique<Texts>();
  const std::int64_t cols = grid.ColCount();
  if (cols <= kMaxLongitudeTable) {
    texts_->lon.resize(static_cast<std::size_t>(cols) * kSlot);
    texts_->lonLength.resize(static_cast<std::size_t>(cols));
    for (std::int64_t j = 0; j < cols; ++j) {
      char* text = texts_->lon.data() + j * kSlot;
      std::size_t n = FormatGeneral(grid.Cols.At(j), separator_, text);
      text[n++] = ',';
      texts_->lonLength[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(n);
    }
  }
  out_ = std::make_unique<BufferedOutputFile>(path_);
  if (columnHeader_) {
    std::string crs = grid.Geographic() ? std::string("WGS 84 (EPSG:4326)") : grid.CrsName;
    // The name must not make a column of its own.
    std::replace(crs.begin(), crs.end(), ',', ';');
    const std::string line = std::string(grid.Geographic() ? "latitude,longitude" : "easting,northing") +
                             ",height # " + crs + "\r\n";
    out_->Append(line);
  }
}

namespace {

// One row's lines, for heights of type T (16-bit samples or floats), the
// longitudes from the table or formatted as they come: chosen once a row so
// that the loop over the columns holds no test but the one for no data.
template <typename T, bool kTable>
std::int64_t WriteRowLines(BufferedOutputFile& out, const T* row, std::int64_t cols, std::int16_t noData,
                           const char* latText, std::size_t latLength, const char* lonTable,
                           const std::uint8_t* lonLengths, const GridAxis& lonAxis, char separator, bool xFirst) {
  const HeightTexts& int16Texts = Heights();
  char lonText[kSlot] = {};
  std::int64_t records = 0;
  for (std::int64_t j = 0; j < cols; ++j) {
    const T z = row[j];
    if constexpr (std::is_same_v<T, float>) {
      if (std::isnan(z)) continue;
    } else {
      if (z == noData) continue;
    }
    const char* lon;
    std::size_t lonLength;
    if constexpr (kTable) {
      lon = lonTable + j * kSlot;
      lonLength = lonLengths[j];
    } else {
      lonLength = FormatGeneral(lonAxis.At(j), separator, lonText);
      lonText[lonLength++] = ',';
      lon = lonText;
    }
    char* const line = out.Reserve(kMaxLine);
    char* p = line;
    // The row's position and the column's, in the order the grid's
    // coordinate system names them.
    const char* first = xFirst ? lon : latText;
    const char* second = xFirst ? latText : lon;
    std::memcpy(p, first, kSlot);
    p += xFirst ? lonLength : latLength;
    std::memcpy(p, second, kSlot);
    p += xFirst ? latLength : lonLength;
    if constexpr (std::is_same_v<T, float>) {
      p += FloatHeightText(z, separator, p);
    } else {
      const auto i = static_cast<std::uint16_t>(z);
      std::memcpy(p, int16Texts.text[i].data(), 8);
      p += int16Texts.length[i];
    }
    out.Commit(static_cast<std::size_t>(p - line));
    ++records;
  }
  return records;
}

}  // namespace

void TextSink::WriteRows(RowSpan rows, const HeightBlock& heights) {
  const GridGeometry& grid = *grid_;
  const std::int64_t cols = heights.Cols();
  const bool table = !texts_->lon.empty() || cols == 0;
  const char* lonTable = texts_->lon.data();
  const std::uint8_t* lonLengths = texts_->lonLength.data();
  const bool int16 = heights.Type() == HeightType::Int16;
  const std::int16_t noData = heights.NoDataCode();
  const bool xFirst = !grid.Geographic();
  for (std::int64_t q = 0; q < rows.Count; ++q) {
    char latText[kSlot] = {};
    std::size_t latLength = FormatGeneral(grid.Rows.At(rows.First + q), separator_, latText);
    latText[latLength++] = ',';
    auto write = [&](auto* row, auto inTable) {
      return WriteRowLines<std::remove_const_t<std::remove_pointer_t<decltype(row)>>, decltype(inTable)::value>(
          *out_, row, cols, noData, latText, latLength, lonTable, lonLengths, grid.Cols, separator_, xFirst);
    };
    if (int16)
      records_ += table ? write(heights.Int16Row(q), std::true_type{}) : write(heights.Int16Row(q), std::false_type{});
    else
      records_ += table ? write(heights.Float32Row(q), std::true_type{})
                        : write(heights.Float32Row(q), std::false_type{});
  }
}

void TextSink::Finish() { out_->Close(); }

}  // namespace orolith
