#include "app/WindowTexts.h"

#include "platform/NumberFormat.h"

namespace orolith {

namespace {

void AddLine(std::string& text, const char* name, const std::string& value) {
  std::string line = name;
  line.resize(22, ' ');
  text += line + value + "\r";
}

}  // namespace

std::string TileSummaryText(const DemTileHeader& h) {
  std::string text;
  AddLine(text, "Num row", FormatInteger(h.NumRow));
  AddLine(text, "Num col", FormatInteger(h.NumCol));
  AddLine(text, "Brackcode", FormatInteger(h.BrackCode));
  AddLine(text, "Upper left latitude", FormatGeneral(h.UpperLeftLat) + " deg");
  AddLine(text, "Upper left longitude", FormatGeneral(h.UpperLeftLon) + " deg");
  AddLine(text, "Step latitude", FormatGeneral(h.StepLat) + " deg");
  AddLine(text, "Step longitude", FormatGeneral(h.StepLon) + " deg");
  return text;
}

std::string SelectionText(std::int32_t rows, std::int32_t cols) {
  return "Selected: Rows " + FormatInteger(rows) + " and Cols " + FormatInteger(cols);
}

std::string PointCountText(std::int64_t points) { return FormatInteger(points) + " pt"; }

}  // namespace orolith
