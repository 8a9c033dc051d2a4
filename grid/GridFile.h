// The grid engine: one Surfer 6 binary grid file, its lifecycle and its nodes,
// without any window. Hosts that want dialogs use TGSGrid (cmGSGrid.h).
//
// Two access modes, chosen by Mapped() while no grid is open:
// - stream mode: a read/write file stream (GridFileStream) that writes
//   through: every SetNode, every other write, is in the file when it
//   returns and a write error raises at that call; reads may be cached;
// - mapped mode: a shared writable mapping of the whole file plus a private
//   working copy; all accesses go to the copy, UpDateGSGrid copies it back.
//
// Positions (StartFilePosition and the others) are offsets: file offsets in
// stream mode, offsets into the working copy in mapped mode.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "grid/GSGridTypes.h"
#include "grid/GridStream.h"
#include "platform/ProgressBar.h"
#include "platform/SystemCalls.h"

namespace orolith {

class GridFile {
 public:
  GridFile();
  // Closes a grid that is still open, as CloseGSGrid would (changes in the
  // working copy not yet copied back by UpDateGSGrid are dropped); errors
  // are swallowed, and so are the failures that close records.
  virtual ~GridFile();
  GridFile(const GridFile&) = delete;
  GridFile& operator=(const GridFile&) = delete;

  // Full path of the grid file.
  std::string GridName;
  // The grid's header; filled by GetGridCape or by the host before GSGridInit.
  rcGridCape Cape;
  // Heights are to be divided by 1000 by the surface-normal computation.
  bool NeedZDiv1000 = false;

  bool Opened() const { return FOpened; }
  bool Mapped() const { return bMapped; }
  // Chosen while no grid is open: changing it on an open grid would send
  // accesses to a file state that does not exist, so that raises an error.
  void SetMapped(bool mapped);

  // The bar GSGridInit and GSGridInitZero drive; nullptr: no progress shown.
  orolith::ProgressBar* ProgressBar() const { return FProgressBar; }
  void SetProgressBar(orolith::ProgressBar* bar) { FProgressBar = bar; }

  // --- lifecycle ---
  // Open and close are virtual so that a front end sees every open and close,
  // the engine's own ones (WriteXyzFile) included, and can show what they
  // recorded.
  //
  // Opens GridName in the current mode. Already open: changes nothing and
  // answers true. Mapped mode answers false when the file cannot be mapped
  // (never creating it); stream mode raises the stream's open error.
  virtual bool OpenGSGrid();
  // Closes the open grid (nothing when closed); never raises. Mapped mode:
  // the working copy is dropped, the view flushed and unmapped; a view that
  // cannot be unmapped or a mapping that cannot be closed is recorded (see
  // TakeCloseFailures). Stream mode: the file is closed, with nothing left to
  // write; a failing close is recorded too ("No Closing").
  virtual void CloseGSGrid();
  // The failures recorded since the last call, oldest first, as the texts a
  // front end shows in error boxes ("No Unmapping File", "No Closing");
  // the record is emptied. An open that gives up after mapping the file
  // undoes the mapping and may record them too.
  std::vector<std::string> TakeCloseFailures();
  // The text of warning ID about GridName, as front ends show it: 1 the
  // grid cannot be opened, 2 it is not a grid of this kind; empty for any
  // other ID.
  std::string ErrorMessageText(int ID) const;
  // True when the file's first four bytes are "DSBB". Mapped mode reads the
  // file by name; stream mode reads the open grid (false when none is open).
  bool TestGrid();
  // Reads the header of the open grid into Cape and derives StepX, StepY.
  bool GetGridCape();
  // Create GridName from Cape with every node blank (or 0.0), as a new file
  // that replaces an earlier one only when complete (OutputFile): a failure
  // answers false and leaves an earlier file of that name as it was.
  bool GSGridInit();
  bool GSGridInitZero();
  // Mapped mode copies the working copy back into the file; stream mode has
  // nothing to do.
  bool UpDateGSGrid();

  // --- nodes ---
  bool Node(std::int32_t Row, std::int32_t Col, double& ZNode);
  void SetNode(std::int32_t Row, std::int32_t Col, float Data);
  // Stores nodes (Row, 1) .. (Row, NumCol) from data, the same bytes as that
  // many SetNode calls, in one write; a row outside the grid is ignored.
  void SetNodeRow(std::int32_t Row, const float* data);
  // Stores Count whole rows from FirstRow up, row after row as in the file,
  // in one write; rows outside the grid are left out.
  void SetNodeRows(std::int32_t FirstRow, std::int32_t Count, const float* data);
  bool NodeXY(double X, double Y, double& Z);
  bool SetNodeXY(double X, double Y, float Data);
  bool XYToRowCol(double X, double Y, std::int32_t& Row, std::int32_t& Col);
  void GetCoordinates(std::int32_t Row, std::int32_t Col, double& X, double& Y) const;
  // lData := the row's (column's) nodes that hold a value.
  void GetRow(std::int32_t RowNum, std::vector<XYZData>& lData);
  void GetCol(std::int32_t ColNum, std::vector<XYZData>& lData);
  bool SetMiniMaxZCape(double Min, double Max);
  void GetAndSetMiniMaxCape();
  bool IsEqualCapes(const rcGridCape& EthalonCape) const;
  bool GSGridInitPlane(float Z);

  // --- filtering ---
  // Node (nRow, nCol) := weighted mean of the K x K window around it, K =
  // Trunc(sqrt(size)); weight i*K+j belongs to column offset i-K/2 and row
  // offset j-K/2. Missing and blank nodes drop out of both sums; a weight
  // sum of zero raises the float division error and writes nothing.
  void GetFiltering(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter);
  // The value GetFiltering would write to node (nRow, nCol), from the heights
  // as they are now, written nowhere: a host that filters a whole grid into
  // another one reads every window from the unfiltered grid. False, value
  // untouched, when no node of the window holds a value (there is nothing to
  // average; GetFiltering raises there); otherwise raises what GetFiltering
  // raises.
  bool FilteredNodeValue(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter, float& value);
  // Every node of the K x K block around (nRow, nCol) := the mean of its own
  // window, all computed from the heights before the call, then written.
  void MatrixFiltering(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter);

  // --- point sampling and surface normals (GridSampling.cpp) ---
  // Every cell, named by its first node (smallest row and column), is one
  // bilinear surface through its four corners. A point belongs to cell
  // Trunc((X - MinX) / StepX) + 1, Trunc((Y - MinY) / StepY) + 1 (truncated
  // toward zero); the last column and row start no cell. A cell index beyond
  // the signed 32-bit range raises a range error, a quotient that is NaN or
  // beyond 64 bits an invalid operation, a zero step a division error.
  //
  // Col_TL is always written, Row_TL only when the column starts a cell;
  // bOK tells whether the point lies in a cell.
  void GetNodesFromXY(double X, double Y, std::int32_t& Col_TL, std::int32_t& Row_TL, bool& bOK);
  // The surface's height at the point, or GridBlankPreset outside the cells
  // and on a cell with a blank corner.
  double GetDataFromGrid(double X, double Y);
  double GetDataFromGrid(const XYData& xyData);
  // Direction cosines of the normal (gx, gy, 1) / sqrt(gx^2 + gy^2 + 1),
  // (gx, gy) the gradient at the point (heights over 1000 when NeedZDiv1000).
  // False, outputs untouched, where GetDataFromGrid has no height.
  bool GetGridNormal(double Xreal, double Yreal, double& CosAx, double& CosAy, double& CosAz);
  bool GetGridNormal(double Xreal, double Yreal, rcCosVector& DirectCos);
  // Bearing (from +Y toward +X, 0..2 pi) of the direction the surface falls
  // toward, and the tangent of its inclination.
  bool Normal(double X, double Y, double& Azimuth_Rad, double& NormalTan);

  // --- XYZ text (GridXyz.cpp) ---
  // Opens the grid, loads its header and writes every node holding a value
  // as "X,Y,Z" CR LF to path, column by column, rows upward, numbers as
  // FormatXyzNumber with DecimalSeparator(); then closes both files. The
  // text file replaces an earlier one only when complete (OutputFile): it is
  // opened first, so a path that cannot be written is refused before the
  // grid is opened. False, an earlier file of that name left as it was, when
  // OpenGSGrid answers false. Creating, writing or closing the text file
  // raises FileError naming it; on that and every other error both files are
  // closed before it reaches the caller, and an earlier file stays as it was.
  bool WriteXyzFile(const std::string& path);

 protected:
  // Offset of node (Row, Col), which must be inside the grid; a position
  // beyond the signed 32-bit range raises an integer overflow error.
  std::int32_t NodePosition(std::int32_t Row, std::int32_t Col) const;
  // Point to 1-based index along one axis: Trunc((v - min) / step) + 1.
  static std::int32_t PointToIndex(double v, double min, double step);
  // Read/write at an offset of the open grid in its mode; a closed grid
  // raises an error. Reads stop at the end of the file and answer how many
  // bytes they got; mapped writes that do not fit the file are dropped,
  // stream writes past the end make the file grow.
  std::size_t ReadBytes(std::int32_t position, void* data, std::size_t size);
  void WriteBytes(std::int32_t position, const void* data, std::size_t size);

  orolith::ProgressBar* FProgressBar = nullptr;
  std::unique_ptr<GridFileStream> fsGSGrid;
  std::int32_t FileSize = 0;
  sys::File hMapping;  // the mapped file
  unsigned char* pMappedFile = nullptr;
  std::unique_ptr<unsigned char[]> pLoadFile;
  std::int32_t StartFilePosition = 0;
  std::int32_t StartCapePosition = 0;
  std::int32_t StartGridPosition = 0;
  bool FOpened = false;
  bool bMapped = false;

 private:
  bool MapGridFile();
  void UnmapGridFile();
  bool InitFile(float nodeValue);

  std::vector<unsigned char> arRowBytes;  // SetNodeRows' encoding buffer
  std::vector<std::string> arCloseFailures;
};

// Coefficients of z = Kx x + Ky y + Kxy x y + K0 through the corners z00 at
// (x0, y0), z10 at (x0 + dx, y0), z11 at (x0 + dx, y0 + dy), z01 at
// (x0, y0 + dy), in absolute map coordinates (GridSampling.cpp).
void GetBilinearCoefs(double x0, double y0, double dx, double dy, double z00, double z10, double z11,
                      double z01, double& Kx, double& Ky, double& Kxy, double& K0);

}  // namespace orolith
