// The tile header scan on any bytes, followed by what a successful load does
// with the numbers: the summary's formatting, the edges the spin edits get
// and the selection size the window shows.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "conversion/SelectionWindow.h"
#include "sources/TileHeader.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "platform/TextReader.h"

using namespace orolith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader reader("fuzz.hdr", std::string(reinterpret_cast<const char*>(data), size));
  DemTileHeader header;
  try {
    ScanTileHeader(reader, header);
  } catch (const Error&) {
    return 0;  // refused with a message: what a bad header must give
  }
  // What the scan promises about a header it accepts.
  if (header.NumRow <= 0 || header.NumCol <= 0) fuzz::Fail("a count that is not positive was accepted");
  if (header.StepLat == 0 || header.StepLon == 0) fuzz::Fail("a zero step was accepted");

  for (double v : {header.UpperLeftLat, header.UpperLeftLon, header.StepLat, header.StepLon}) {
    const std::string text = FormatGeneral(v);
    if (text.empty() || text.size() > kMaxGeneralLength) fuzz::Fail("summary number of bad length");
  }
  try {
    // The edges as the tile load sets them, then the window's selection.
    const Extended lat = header.UpperLeftLat, lon = header.UpperLeftLon;
    const float north = checked::ToSingle(lat);
    const float south = checked::ToSingle(checked::FSub(lat, checked::FMul(header.NumRow, header.StepLat)));
    const float west = checked::ToSingle(lon);
    const float east = checked::ToSingle(checked::FAdd(checked::FMul(header.NumCol, header.StepLon), lon));
    ComputeSelectionSize(header, north, south, west, east);
    ComputeSelectionWindow(header, north, south, west, east);
  } catch (const Error&) {
  }
  return 0;
}
