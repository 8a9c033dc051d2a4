/*
 * Converts a tile set's window to text. The edges become a selection window on the source's box,
 * and ExportAsciiFile writes the rows and columns at the requested steps. The reader is closed on
 * every way out, and each failure it reports goes to reportFailure.
 */
#include "conversion/TextConversion.h"

#include "conversion/AsciiExport.h"
#include "conversion/SelectionWindow.h"
#include "platform/NumberFormat.h"

namespace orolith {

std::string RecordsMessage(std::int32_t records) { return FormatInteger(records) + " records"; }

std::int32_t ConvertTileToText(const TextConversionRequest& request, ProgressBar* progress,
                               const std::function<void(const std::string&)>& reportFailure) {
  const TileSet& source = *request.Source;
  TileSetReader reader(request.Source);
  // A single tile must load its samples first; if it cannot, SamplesNotLoaded ends the conversion
  // before anything is written.
  if (source.IsSingleTile() && !reader.Open({})) throw SamplesNotLoaded();
  auto release = [&] {
    for (const std::string& failure : reader.Close()) reportFailure(failure);
  };
  AsciiExportResult result;
  try {
    const EdgeValues& e = request.Edges;
    const SelectionWindow window =
        ComputeSelectionWindow(source.Box(), e.seLat1, e.seLat2, e.seLon1, e.seLon2, source.Limits());
    result = ExportAsciiFile(window, request.RowStep, request.ColStep, reader, request.OutputPath, progress);
  } catch (...) {
    // Refused before the bar was taken over (an inverted window) it still
    // goes, as every failed conversion hides it.
    if (progress) progress->SetVisible(false);
    release();
    // The reader is closed before the rethrow, so a failed export still releases it.
    throw;
  }
  release();
  return result.Records;
}

}  // namespace orolith
