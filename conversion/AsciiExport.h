// The text conversion of a window of a tile or a tile set: lines "latitude,longitude,height"
// ended by CR LF, thinned out by a row step and a column step, no-data
// samples left out. No window is involved, so the main window, other front
// ends and the benchmark all run this same code.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/SelectionWindow.h"
#include "sources/TileHeader.h"
#include "sources/TileSetReader.h"
#include "platform/NumberFormat.h"
#include "platform/ProgressBar.h"

namespace orolith {

struct AsciiExportResult {
  std::int32_t Records = 0;  // lines written
};

// Writes the samples of window taken with RowStep and ColStep to outputPath,
// reading them through reader (a tile set's box, a single tile's too).
//
// Which samples: the loops run over window's rows and columns clamped to
// 1..NumRow and 1..NumCol (on a set that goes round the globe the columns
// run on past NumCol, at most one turn), so nothing outside the tile is
// read. RowStep rows are passed over, then one is scanned, then RowStep
// again: the scanned rows are FirstRow + RowStep + j x (RowStep + 1). In
// every scanned row the same columns are taken: FirstCol + ColStep + j x
// (ColStep + 1). A step of 0 takes every row or column; a negative ColStep
// takes none (and a negative RowStep scans none). A sample that reads as
// no-data writes no line.
//
// A line, for row r and column k: latitude = UpperLeftLat - (r - 1) x StepLat
// and longitude = (k - 1) x StepLon + UpperLeftLon, formed in extended
// precision and rounded to double, in the general number format with
// separator as the decimal separator; the height in plain decimal; "," between
// them and CR LF after each line. Rows north to south, columns west to east;
// past the 180th meridian the longitudes go on growing.
//
// Order of work, so that a refused run never touches the output:
//  1. the reader opens the tiles the window touches: SamplesNotLoaded when
//     one cannot be opened, the reader's Error when one is too short;
//  2. the progress range (LastRow - FirstRow) div RowStep (div 1 for a
//     RowStep of 0, which the window refuses before and the command-line
//     tool passes for every row): an Error when it is negative (the window is
//     inverted by RowStep rows or more);
//  3. progress (may be null) gets maximum = that range, computed with LastRow
//     clamped to NumRow (and not below 0), position 0, and is made visible;
//     after each scanned row r its position is (r - FirstRow) div RowStep;
//  4. the lines are written into a new file that replaces outputPath only
//     when complete (OutputFile).
// Output failures raise FileError naming the file with the system's reason
// ("Can not create <path>: ...", "Can not write <path>: ..."), a tile that
// cannot be read on the way the reader's SampleReadError. On every way out
// the progress bar is hidden; on every way but success an earlier file at
// outputPath stays exactly as it was (no file, where there was none). The
// reader's files stay open: closing them is the caller's.
AsciiExportResult ExportAsciiFile(const SelectionWindow& window, std::int32_t RowStep, std::int32_t ColStep,
                                  TileSetReader& reader, const std::string& outputPath, ProgressBar* progress,
                                  char separator = DecimalSeparator());

}  // namespace orolith
