// The text conversion of a tile window: lines "latitude,longitude,height"
// ended by CR LF, thinned out by a row step and a column step, no-data
// samples left out. No window is involved, so the main window, other front
// ends and the benchmark all run this same code.
#pragma once

#include <cstdint>
#include <string>

#include "app/SelectionWindow.h"
#include "app/TileHeader.h"
#include "app/TileSamples.h"
#include "platform/NumberFormat.h"
#include "platform/ProgressBar.h"

namespace orolith {

struct AsciiExportResult {
  std::int32_t Records = 0;  // lines written
};

// Writes the samples of window taken with RowStep and ColStep to outputPath:
// a line "latitude,longitude,height" CR LF for each, rows north to south and
// columns west to east, none for a sample equal to BrackCode. The position is
// RowLatitude and ColumnLongitude in the general number format with separator
// as the decimal separator, the height in plain decimal.
//
// RowStep rows are passed over, one is scanned, RowStep more passed over, and
// so on: the scanned rows are FirstRow + RowStep + j x (RowStep + 1), within
// 1..NumRow; the columns are taken alike with ColStep, within 1..NumCol. A
// step of 0 takes every row or column, a negative one none.
//
// Refused before outputPath is touched, with an Error: samples not loaded or
// shorter than NumRow x NumCol (naming the file and both sizes), and a
// negative progress range (LastRow - FirstRow) div RowStep (div 1 for a
// RowStep of 0): a window inverted by RowStep rows or more. progress (may be
// null) then runs from 0 to that range, figured with LastRow clamped to
// NumRow and not below 0, and is at (r - FirstRow) div RowStep after row r.
//
// The file replaces outputPath only when complete (OutputFile): a failure
// raises FileError ("Can not create <path>: ...", "Can not write <path>:
// ...") and leaves an earlier file as it was. The bar is hidden on every way
// out; the samples stay open.
AsciiExportResult ExportAsciiFile(const DemTileHeader& header, const SelectionWindow& window,
                                  std::int32_t RowStep, std::int32_t ColStep,
                                  const TileSampleStore& samples, const std::string& outputPath,
                                  ProgressBar* progress, char separator = DecimalSeparator());

}  // namespace orolith
