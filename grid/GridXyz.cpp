// A grid as XYZ text: one line "X,Y,Z" CR LF per node that holds a value,
// column by column from MinX, each column from MinY upward.
#include "grid/GridXyz.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "grid/GridFile.h"
#include "platform/BufferedOutputFile.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

namespace orolith {

std::string FormatFixed3(double v, char separator) {
  if (!std::isfinite(v)) return FormatGeneral(v, separator);
  const bool negative = std::signbit(v);
  // A value exactly halfway between two thousandths is an odd multiple of
  // 1/2000; the shortest-digit converter would round it to even, the
  // pattern rounds it away from zero. Below 2^49 the product is exact in
  // extended precision; above it no double has a fraction of 1/16.
  const Extended halves = std::fabs(static_cast<Extended>(v) * 2000);
  if (halves < 0x1p60L && halves == std::floor(halves) && std::fmod(halves, 2.0L) == 1) {
    const std::uint64_t thousandths = (static_cast<std::uint64_t>(halves) + 1) / 2;
    char digits[4] = {'0', '0', '0', '\0'};
    std::uint64_t fraction = thousandths % 1000;
    for (int i = 2; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    return (negative ? "-" : "") + std::to_string(thousandths / 1000) + separator + digits;
  }
  // Room for the 309 integer digits of the largest double.
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3).ptr;
  std::string text(buffer, end);
  text[text.size() - 4] = separator;
  // -0.0004 and -0.0 round to zero, which carries no sign.
  if (negative && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string FormatXyzNumber(double v, char separator) {
  if (std::fabs(v) < 1e18) return FormatFixed3(v, separator);
  return FormatGeneral(v, separator);
}

bool GridFile::WriteXyzFile(const std::string& path) {
  BufferedOutputFile text(path);
  if (!OpenGSGrid()) return false;
  try {
    GetGridCape();
    const char separator = DecimalSeparator();
    for (std::int32_t col = 1; col <= Cape.NumCol; ++col) {
      for (std::int32_t row = 1; row <= Cape.NumRow; ++row) {
        double z;
        if (!Node(row, col, z)) continue;
        double x, y;
        GetCoordinates(row, col, x, y);
        text.Append(FormatXyzNumber(x, separator));
        text.Append(",");
        text.Append(FormatXyzNumber(y, separator));
        text.Append(",");
        text.Append(FormatXyzNumber(z, separator));
        text.Append("\r\n");
      }
    }
    text.Close();
  } catch (...) {
    // The grid is closed here, the unfinished text file dropped by its
    // destructor, and the first error is the one the caller sees.
    try {
      CloseGSGrid();
    } catch (...) {
    }
    throw;
  }
  CloseGSGrid();
  return true;
}

}  // namespace orolith
