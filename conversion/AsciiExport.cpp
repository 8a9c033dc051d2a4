#include "conversion/AsciiExport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/BufferedOutputFile.h"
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

// The bar's maximum: the window's rows, LastRow clamped to lastRow, counted
// by rowsPerMark. A window inverted by a mark or more is refused.
std::int32_t ProgressMaximum(const SelectionWindow& window, std::int32_t RowStep, std::int32_t rowsPerMark,
                             std::int64_t lastRow) {
  using namespace checked;
  const std::int32_t range = Div<std::int32_t>(Range<std::int32_t>(window.LastRow - window.FirstRow), rowsPerMark);
  if (range < 0)
    throw Error("Rows " + std::to_string(window.FirstRow) + " to " + std::to_string(window.LastRow) +
                " with row step " + std::to_string(RowStep) + " give a negative progress range (" +
                std::to_string(range) + ")");
  return std::max<std::int32_t>(Div<std::int32_t>(Range<std::int32_t>(lastRow - window.FirstRow), rowsPerMark), 0);
}

}  // namespace

AsciiExportResult ExportAsciiFile(const SelectionWindow& window, std::int32_t RowStep, std::int32_t ColStep,
                                  TileSetReader& reader, const std::string& outputPath, ProgressBar* progress,
                                  char separator) {
  const TileSet& set = reader.Set();
  const DemTileHeader& header = set.Box();
  const std::int64_t numRow = std::max<std::int64_t>(header.NumRow, 0);
  const std::int64_t numCol = std::max<std::int64_t>(header.NumCol, 0);

  const std::int64_t firstRow = window.FirstRow;
  const std::int64_t lastRow = std::min(window.LastRow, numRow);
  const std::int64_t firstCol = window.FirstCol;
  // Round the globe the columns go on, but never more than once.
  const std::int64_t lastCol =
      set.Wraps() ? std::min(window.LastCol, firstCol + set.TurnCols() - 1) : std::min(window.LastCol, numCol);

  if (!reader.Open({firstRow - 1, firstCol - 1, lastRow - firstRow + 1, lastCol - firstCol + 1}))
    throw SamplesNotLoaded(set.IsSingleTile() ? "" : reader.OpenFailure());

  // Every row is taken with a step of 0, and the bar counts them.
  const std::int32_t rowsPerMark = RowStep == 0 ? 1 : RowStep;
  const std::int32_t shownRange = ProgressMaximum(window, RowStep, rowsPerMark, lastRow);

  // Samples are read a block of scanned rows at a time, a quarter of a
  // million at most, or a row in pieces of that size where one row holds
  // more.
  constexpr std::int64_t kBlockSamples = std::int64_t{1} << 18;
  std::int64_t firstTakenCol = 0;
  std::int64_t colStride = 1;
  const std::int64_t taken = FirstTaken(firstCol, ColStep, 1, firstTakenCol, colStride) && firstTakenCol <= lastCol
                                 ? (lastCol - firstTakenCol) / colStride + 1
                                 : 0;
  // The taken columns are the same in every scanned row: where they fit in a
  // block, each longitude is formatted once, with the comma that follows it.
  const bool rowsInBlocks = taken <= kBlockSamples;
  std::vector<char> lonTexts;  // kSlot bytes per taken column
  std::vector<std::uint8_t> lonLengths;
  auto longitudeText = [&](std::int64_t j, char* text) {
    std::size_t n = FormatGeneral(ColumnLongitude(header, firstTakenCol + j * colStride), separator, text);
    text[n++] = ',';
    return n;
  };
  if (rowsInBlocks) {
    lonTexts.resize(static_cast<std::size_t>(taken) * kSlot);
    for (std::int64_t j = 0; j < taken; ++j)
      lonLengths.push_back(static_cast<std::uint8_t>(longitudeText(j, lonTexts.data() + j * kSlot)));
  }

  ProgressShown shown(progress, shownRange);
  BufferedOutputFile out(outputPath);
  const HeightTexts& heights = Heights();
  const std::int16_t noData = header.BrackCode;
  AsciiExportResult result;
  auto writeLine = [&](const char* latText, std::size_t latLength, const char* lonText, std::size_t lonLength,
                       std::int16_t z) {
    const std::uint16_t height = static_cast<std::uint16_t>(z);
    char* const line = out.Reserve(kMaxLine);
    char* p = line;
    std::memcpy(p, latText, kSlot);
    p += latLength;
    std::memcpy(p, lonText, kSlot);
    p += lonLength;
    std::memcpy(p, heights.text[height].data(), 8);
    out.Commit(static_cast<std::size_t>(p - line) + heights.length[height]);
    ++result.Records;
  };

  const std::int64_t blockRows = rowsInBlocks ? std::max<std::int64_t>(1, kBlockSamples / std::max<std::int64_t>(taken, 1)) : 1;
  std::vector<std::int16_t> block(static_cast<std::size_t>(rowsInBlocks ? blockRows * taken : kBlockSamples));
  std::int64_t r = 0;
  std::int64_t rowStride = 0;
  if (FirstTaken(firstRow, RowStep, 1, r, rowStride)) {
    while (r <= lastRow) {
      const std::int64_t rows = std::min(blockRows, (lastRow - r) / rowStride + 1);
      if (rowsInBlocks && taken > 0)
        reader.Read({r - 1, firstTakenCol - 1, rows, taken, rowStride, colStride}, block.data());
      for (std::int64_t q = 0; q < rows; ++q, r += rowStride) {
        char latText[kSlot] = {};
        std::size_t latLength = FormatGeneral(RowLatitude(header, r), separator, latText);
        latText[latLength++] = ',';
        if (rowsInBlocks) {
          const std::int16_t* const row = block.data() + q * taken;
          for (std::int64_t j = 0; j < taken; ++j)
            if (row[j] != noData)
              writeLine(latText, latLength, lonTexts.data() + j * kSlot, lonLengths[static_cast<std::size_t>(j)],
                        row[j]);
        } else {
          for (std::int64_t j0 = 0; j0 < taken; j0 += kBlockSamples) {
            const std::int64_t n = std::min(kBlockSamples, taken - j0);
            reader.Read({r - 1, firstTakenCol - 1 + j0 * colStride, 1, n, 1, colStride}, block.data());
            for (std::int64_t j = 0; j < n; ++j) {
              if (block[static_cast<std::size_t>(j)] == noData) continue;
              char lonText[kSlot] = {};
              const std::size_t lonLength = longitudeText(j0 + j, lonText);
              writeLine(latText, latLength, lonText, lonLength, block[static_cast<std::size_t>(j)]);
            }
          }
        }
        if (progress) progress->SetPosition(static_cast<int>((r - firstRow) / rowsPerMark));
      }
    }
  }
  out.Close();
  return result;
}

}  // namespace orolith
