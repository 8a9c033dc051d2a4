// TGSGrid: the grid component as hosts with windows use it. It is the grid
// engine (GridFile) with an owner, a progress bar of its own and the dialogs
// that choose a grid file, warn about one or report a failed close.
//
// Destroying the component with a grid still open closes that grid as
// CloseGSGrid does; changes in a mapped working copy that UpDateGSGrid has
// not copied back are dropped.
#pragma once

#include <QObject>
#include <QProgressBar>
#include <string>
#include <vector>

#include "grid/GridFileWithBoxes.h"
#include "grid/gui/ImageControl.h"
#include "grid/gui/OwnProgressBar.h"

namespace orolith {

class TGSGrid : public QObject, public GridFileWithBoxes {
  Q_OBJECT

 public:
  // ProgressBar() starts as the component's own bar (OwnProgressBarWidget);
  // a host replaces it with SetProgressBar (the bar stays owned by the
  // component).
  explicit TGSGrid(QObject* owner);
  ~TGSGrid() override;

  // Asks for a grid file to save to; true (and GridName set) when confirmed.
  bool SaveGSGridDlg(const std::string& Title);
  // Asks for a grid file to open; when confirmed sets GridName and answers
  // OpenGSGrid().
  bool OpenGSGridDlg(const std::string& Title);
  // Warnings about GridName offered to hosts: 1 cannot be opened, 2 not a
  // grid of this kind; other IDs show nothing.
  void ErrorMessage(int ID);

  // The widget of the component's own bar, placed on no window; made on the
  // first call, showing what the bar has been through before.
  QProgressBar* OwnProgressBarWidget() { return pbOwnBar.Widget(); }

  // --- images: one pixel per node, MaxY at the top, MinX at the left ---
  // Shades every node by its height against the largest |MinZ|, |MaxZ| of
  // Cape, in ColorStep steps: red 200 above zero, 100 at or below it, with
  // green falling and blue rising as the height grows. Scale and bReduce take
  // no part. Heights beyond that largest magnitude keep the strongest shade.
  void ImageGrid(ImageControl& Image, std::int32_t Scale, bool bReduce, double ColorStep);
  // The same image as ImageGrid.
  void RainbowImageGrid(ImageControl& Image, std::int32_t Scale, bool bReduce, double ColorStep);
  // Colours every ReduceScale-th node from bands of height Interval starting
  // at Starting, read from the palette's end; a height outside the bands is a
  // range error. Progress goes to ProgressBar(), when there is one.
  void ImageGridExternalColors(ImageControl& Image, double Starting, double Interval,
                               std::vector<TColor> arColors, std::int32_t ReduceScale);

  // --- header dialog and XYZ text ---
  // Reloads Cape from the open grid and shows it in a TCaptionDlg titled
  // GridName, modally (ExecModal), until the user closes it.
  void GetGridCapeDlg();
  // Asks for a text file (initial name GridName with ".txt"), writes the grid
  // there with WriteXyzFile and beeps once. False when the dialog is
  // cancelled or the grid cannot be opened; write errors reach the caller.
  bool GridToDatDlg();

 private:

  OwnProgressBar pbOwnBar;
};

}  // namespace orolith
