#include "app/AsciiExport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/BufferedOutputFile.h"
#include "platform/ByteOrder.h"
#include "platform/Checked.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// Every number text is copied with one fixed-size copy into a slot this big,
// whatever its length; the write position then moves by the real length.
constexpr std::size_t kSlot = 40;  // > kMaxGeneralLength + ","
static_assert(kSlot > kMaxGeneralLength + 1);
// The bytes one line's copies touch, slot overrun included.
constexpr std::size_t kMaxLine = kSlot + kSlot + 8;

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

// Hides the bar however the conversion ends.
class ProgressShown {
 public:
  ProgressShown(ProgressBar* bar, int max) : bar_(bar) {
    if (!bar_) return;
    bar_->SetMax(max);
    bar_->SetPosition(0);
    bar_->SetVisible(true);
  }
  ~ProgressShown() {
    if (bar_) bar_->SetVisible(false);
  }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;

 private:
  ProgressBar* bar_;
};

// The first taken index of a counter that passes over `step` indices and
// then takes one, starting at `first`, moved up to `lowest` on the same
// rhythm. Returns the stride through `stride`; a negative step takes nothing.
bool FirstTaken(std::int64_t first, std::int64_t step, std::int64_t lowest, std::int64_t& start,
                std::int64_t& stride) {
  if (step < 0) return false;
  stride = step + 1;
  start = first + step;
  if (start < lowest) start += (lowest - start + stride - 1) / stride * stride;
  return true;
}

// The columns every scanned row takes, with each one's longitude formatted
// once, the comma that follows it included.
struct TakenColumns {
  std::vector<std::int32_t> offsets;  // byte offset of the sample in its row
  std::vector<char> lonTexts;         // kSlot bytes per column
  std::vector<std::uint8_t> lonLengths;
};

TakenColumns TakeColumns(const DemTileHeader& header, std::int32_t firstCol, std::int32_t lastCol,
                         std::int32_t ColStep, char separator) {
  TakenColumns columns;
  std::int64_t k = 0;
  std::int64_t stride = 0;
  if (!FirstTaken(firstCol, ColStep, 1, k, stride)) return columns;
  for (; k <= lastCol; k += stride) {
    const std::size_t at = columns.lonTexts.size();
    columns.lonTexts.resize(at + kSlot);
    std::size_t n = FormatGeneral(ColumnLongitude(header, k), separator, columns.lonTexts.data() + at);
    columns.lonTexts[at + n++] = ',';
    columns.lonLengths.push_back(static_cast<std::uint8_t>(n));
    columns.offsets.push_back(static_cast<std::int32_t>(2 * (k - 1)));
  }
  return columns;
}

// The bar's maximum: the window's rows, LastRow clamped to lastRow, counted
// by rowsPerMark. A window inverted by a mark or more is refused.
std::int32_t ProgressMaximum(const SelectionWindow& window, std::int32_t RowStep, std::int32_t rowsPerMark,
                             std::int32_t lastRow) {
  using checked::Div;
  const std::int32_t range = Div<std::int32_t>(window.LastRow - window.FirstRow, rowsPerMark);
  if (range < 0)
    throw Error("Rows " + std::to_string(window.FirstRow) + " to " + std::to_string(window.LastRow) +
                " with row step " + std::to_string(RowStep) + " give a negative progress range (" +
                std::to_string(range) + ")");
  return std::max<std::int32_t>(Div<std::int32_t>(lastRow - window.FirstRow, rowsPerMark), 0);
}

}  // namespace

AsciiExportResult ExportAsciiFile(const DemTileHeader& header, const SelectionWindow& window,
                                  std::int32_t RowStep, std::int32_t ColStep,
                                  const TileSampleStore& samples, const std::string& outputPath,
                                  ProgressBar* progress, char separator) {
  const std::int32_t numRow = std::max<std::int32_t>(header.NumRow, 0);
  const std::int32_t numCol = std::max<std::int32_t>(header.NumCol, 0);
  RequireWholeTile(samples, numRow, numCol);

  const std::int32_t firstRow = window.FirstRow;
  const std::int32_t lastRow = std::min<std::int32_t>(window.LastRow, numRow);
  // Every row is taken with a step of 0, and the bar counts them.
  const std::int32_t rowsPerMark = RowStep == 0 ? 1 : RowStep;
  const std::int32_t maximum = ProgressMaximum(window, RowStep, rowsPerMark, lastRow);
  const TakenColumns columns =
      TakeColumns(header, window.FirstCol, std::min<std::int32_t>(window.LastCol, numCol), ColStep, separator);

  ProgressShown shown(progress, maximum);
  BufferedOutputFile out(outputPath);
  const HeightTexts& heights = Heights();
  const std::int16_t noData = header.BrackCode;
  const std::size_t taken = columns.offsets.size();
  const std::int32_t* const offsets = columns.offsets.data();
  const char* const lonTexts = columns.lonTexts.data();
  const std::uint8_t* const lonLengths = columns.lonLengths.data();
  AsciiExportResult result;

  std::int64_t r = 0;
  std::int64_t rowStride = 0;
  if (FirstTaken(firstRow, RowStep, 1, r, rowStride)) {
    for (; r <= lastRow; r += rowStride) {
      char latText[kSlot] = {};
      std::size_t latLength = FormatGeneral(RowLatitude(header, r), separator, latText);
      latText[latLength++] = ',';
      const std::uint8_t* row =
          samples.Data() + std::size_t{2} * static_cast<std::size_t>(numCol) * static_cast<std::size_t>(r - 1);
      for (std::size_t j = 0; j < taken; ++j) {
        const std::int16_t z = LoadBigEndian<std::int16_t>(row + offsets[j]);
        if (z == noData) continue;
        const std::uint16_t height = static_cast<std::uint16_t>(z);
        char* const line = out.Reserve(kMaxLine);
        char* p = line;
        std::memcpy(p, latText, kSlot);
        p += latLength;
        std::memcpy(p, lonTexts + j * kSlot, kSlot);
        p += lonLengths[j];
        std::memcpy(p, heights.text[height].data(), 8);
        out.Commit(static_cast<std::size_t>(p - line) + heights.length[height]);
        ++result.Records;
      }
      if (progress) progress->SetPosition(static_cast<int>((r - firstRow) / rowsPerMark));
    }
  }
  out.Close();
  return result;
}

}  // namespace orolith
