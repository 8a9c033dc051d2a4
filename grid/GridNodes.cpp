// Node access by index and by point, coordinates, rows and columns, the
// height range and header comparison.
#include <algorithm>

#include "grid/GridFile.h"
#include "platform/Checked.h"

namespace orolith {

namespace cc = checked;

// Nodes lie row by row from 1-based indices. With NumCol 10, (Row 3, Col 4) is index 2*10 + 3 =
// 23, at StartGridPosition + 23*NodeSize. The checked operations raise on int32 overflow instead
// of wrapping.
std::int32_t GridFile::NodePosition(std::int32_t Row, std::int32_t Col) const {
  const std::int32_t index =
      cc::Add(cc::Mul(cc::Sub(Row, 1), std::int32_t{Cape.NumCol}), cc::Sub(Col, 1));
  return cc::Add(StartGridPosition, cc::Mul(gridfile::NodeSize, index));
}

// Truncation is toward zero. With min 100 and step 10, v 125 gives 2 + 1 = 3, and v 95 gives
// trunc(-0.5) = 0, so 1; points less than one step below min still land on index 1.
std::int32_t GridFile::PointToIndex(double v, double min, double step) {
  const std::int64_t cells = cc::Trunc(cc::FDiv(cc::FSub(v, min), step));
  return cc::Range<std::int32_t>(cc::Add<std::int64_t>(cells, 1));
}

bool GridFile::Node(std::int32_t Row, std::int32_t Col, double& ZNode) {
  // Set first so that out-of-range nodes and short reads answer the blank preset; a node that is
  // read but rejected by IsGridValue answers false with its stored value.
  ZNode = GridBlankPreset;
  if (Row > Cape.NumRow || Col > Cape.NumCol || Row < 1 || Col < 1) return false;
  unsigned char bytes[gridfile::NodeSize];
  // A node the file does not reach is missing, like one outside the grid.
  if (ReadBytes(NodePosition(Row, Col), bytes, sizeof bytes) != sizeof bytes) return false;
  ZNode = gridfile::GetF32(bytes);
  return IsGridValue(ZNode);
}

void GridFile::SetNode(std::int32_t Row, std::int32_t Col, float Data) {
  // Nodes outside the grid are dropped without notice, whereas Node reports them.
  if (Row > Cape.NumRow || Col > Cape.NumCol || Row < 1 || Col < 1) return;
  unsigned char bytes[gridfile::NodeSize];
  gridfile::PutF32(bytes, Data);
  WriteBytes(NodePosition(Row, Col), bytes, sizeof bytes);
}

void GridFile::SetNodeRow(std::int32_t Row, const float* data) { SetNodeRows(Row, 1, data); }

void GridFile::SetNodeRows(std::int32_t FirstRow, std::int32_t Count, const float* data) {
  if (Cape.NumCol == 0 || Count <= 0) return;
  // Keep only the rows inside the grid.
  std::int64_t first = FirstRow, last = std::int64_t{FirstRow} + Count - 1;
  // The bounds are 64-bit, so FirstRow + Count cannot overflow. Rows before 1 are skipped in data
  // too: FirstRow -1 with NumCol 10 moves data on by 20 nodes and starts at row 1.
  if (first < 1) {
    data += (1 - first) * Cape.NumCol;
    first = 1;
  }
  if (last > Cape.NumRow) last = Cape.NumRow;
  if (first > last) return;
  const std::size_t nodes = static_cast<std::size_t>(last - first + 1) * Cape.NumCol;
  const std::size_t size = nodes * gridfile::NodeSize;
  const std::int32_t position = NodePosition(static_cast<std::int32_t>(first), 1);
  // The kept rows are contiguous in the file, so one write covers them, encoded through the reused
  // arRowBytes buffer.
  WriteBytes(position, gridfile::EncodeNodes(data, nodes, arRowBytes), size);
}

bool GridFile::NodeXY(double X, double Y, double& Z) {
  Z = GridBlankPreset;
  const std::int32_t col = PointToIndex(X, Cape.MinX, Cape.StepX);
  if (col < 1 || col > Cape.NumCol) return false;
  const std::int32_t row = PointToIndex(Y, Cape.MinY, Cape.StepY);
  if (row < 1 || row > Cape.NumRow) return false;
  return Node(row, col, Z);
}

// True means the point fell on a node in the grid and that node was written, whatever the value.
bool GridFile::SetNodeXY(double X, double Y, float Data) {
  const std::int32_t col = PointToIndex(X, Cape.MinX, Cape.StepX);
  if (col < 1 || col > Cape.NumCol) return false;
  const std::int32_t row = PointToIndex(Y, Cape.MinY, Cape.StepY);
  if (row < 1 || row > Cape.NumRow) return false;
  SetNode(row, col, Data);
  return true;
}

bool GridFile::XYToRowCol(double X, double Y, std::int32_t& Row, std::int32_t& Col) {
  // The cell is named by its lower-left node, so the last column and row
  // start no cell.
  Col = PointToIndex(X, Cape.MinX, Cape.StepX);
  if (Col >= Cape.NumCol || Col < 1) return false;
  Row = PointToIndex(Y, Cape.MinY, Cape.StepY);
  if (Row >= Cape.NumRow || Row < 1) return false;
  return true;
}

// Inverse of PointToIndex at nodes: Col 3 with MinX 100 and StepX 10 gives X 120.
void GridFile::GetCoordinates(std::int32_t Row, std::int32_t Col, double& X, double& Y) const {
  X = cc::ToDouble(cc::FAdd(cc::FMul(cc::Sub(Col, 1), Cape.StepX), Cape.MinX));
  Y = cc::ToDouble(cc::FAdd(cc::FMul(cc::Sub(Row, 1), Cape.StepY), Cape.MinY));
}

// Missing nodes are left out, so lData can be shorter than NumCol; a row outside the grid gives an
// empty list.
void GridFile::GetRow(std::int32_t RowNum, std::vector<XYZData>& lData) {
  lData.clear();
  const double y = cc::ToDouble(cc::FAdd(cc::FMul(cc::Sub(RowNum, 1), Cape.StepY), Cape.MinY));
  for (std::int32_t col = 1; col <= Cape.NumCol; ++col) {
    double z;
    if (!Node(RowNum, col, z)) continue;
    const double x = cc::ToDouble(cc::FAdd(cc::FMul(col - 1, Cape.StepX), Cape.MinX));
    lData.push_back({x, y, z});
  }
}

void GridFile::GetCol(std::int32_t ColNum, std::vector<XYZData>& lData) {
  lData.clear();
  const double x = cc::ToDouble(cc::FAdd(cc::FMul(cc::Sub(ColNum, 1), Cape.StepX), Cape.MinX));
  for (std::int32_t row = 1; row <= Cape.NumRow; ++row) {
    double z;
    if (!Node(row, ColNum, z)) continue;
    const double y = cc::ToDouble(cc::FAdd(cc::FMul(row - 1, Cape.StepY), Cape.MinY));
    lData.push_back({x, y, z});
  }
}

// Writes only the header bytes in the file; Cape in memory keeps its old MinZ and MaxZ.
bool GridFile::SetMiniMaxZCape(double Min, double Max) {
  unsigned char bytes[8];
  gridfile::PutF64(bytes, Min);
  WriteBytes(StartCapePosition + gridfile::MinZOffsetInCape, bytes, sizeof bytes);
  gridfile::PutF64(bytes, Max);
  WriteBytes(StartCapePosition + gridfile::MaxZOffsetInCape, bytes, sizeof bytes);
  return true;
}

// With no valid node, the range written is whatever GridHeightRange starts with.
void GridFile::GetAndSetMiniMaxCape() {
  GridHeightRange range;
  for (std::int32_t row = 1; row <= Cape.NumRow; ++row) {
    for (std::int32_t col = 1; col <= Cape.NumCol; ++col) {
      double z;
      if (Node(row, col, z)) range.Add(z);
    }
  }
  SetMiniMaxZCape(range.Min, range.Max);
}

// Counts, bounds and steps are compared exactly; MinZ and MaxZ are not compared, so grids of one
// layout but different heights match.
bool GridFile::IsEqualCapes(const rcGridCape& EthalonCape) const {
  return Cape.NumCol == EthalonCape.NumCol && Cape.NumRow == EthalonCape.NumRow &&
         Cape.MinX == EthalonCape.MinX && Cape.MaxX == EthalonCape.MaxX &&
         Cape.MinY == EthalonCape.MinY && Cape.MaxY == EthalonCape.MaxY &&
         Cape.StepX == EthalonCape.StepX && Cape.StepY == EthalonCape.StepY;
}

// GetAndSetMiniMaxCape reads back the nodes just filled, so it must follow the fill and come
// before UpDateGSGrid. Only a failed init or open gives false.
bool GridFile::GSGridInitPlane(float Z) {
  if (!GSGridInit()) return false;
  if (!OpenGSGrid()) return false;
  for (std::int32_t col = 1; col <= Cape.NumCol; ++col)
    for (std::int32_t row = 1; row <= Cape.NumRow; ++row) SetNode(row, col, Z);
  GetAndSetMiniMaxCape();
  UpDateGSGrid();
  CloseGSGrid();
  return true;
}

}  // namespace orolith
