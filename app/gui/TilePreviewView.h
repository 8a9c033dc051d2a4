// The tile preview's image area: the tile's shaded relief, north up, with
// latitude and longitude ticks along its edges and the selection drawn on it.
// The left button drags a new selection or moves the edges of the current
// one; the wheel zooms about the cursor; the middle button, or the left one
// with Space held, pans; F fits the whole tile again.
//
// Each sample is drawn as its cell, centred on its position and reaching half
// a step either way, so the ticks stand in the middle of the cells of the
// samples at their positions, a new selection takes the samples whose cells
// the dragged pixels cover, and the selection is drawn around the cells of
// the samples the grids take (its edges lie on the positions of the first
// sample taken and of the one past the last).
//
// A tile set is shown as one tile covering its box. On a set that goes
// round the globe a selection across the 180th meridian is drawn in two
// parts; its edges are dragged where they are drawn. A study area's outline
// is drawn over the relief, on a set round the globe on both sides of the
// box's east edge, and so is the footprint of a target grid the window is
// projected on.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/relief/ReliefImage.h"
#include "app/relief/TileSetRelief.h"
#include "conversion/Outline.h"

namespace orolith {

class TilePreviewView : public QWidget {
  Q_OBJECT
 public:
  explicit TilePreviewView(QWidget* parent = nullptr);

  // A tile whose relief is still to come: the area shows message until
  // SetRelief. The view fits the whole tile. turnCols: the columns of one
  // turn round the globe of a set's box that wraps (TileSet::TurnCols), else 0.
  void SetTile(const DemTileHeader& header, const QString& message, std::int64_t turnCols = 0);
  void SetRelief(std::shared_ptr<const ReliefPyramid> relief);
  // picture: drawn from relief elsewhere for pictureView, which is shown as
  // it is while the view is still the one it was drawn for.
  void SetRelief(std::shared_ptr<const TileSetRelief> relief, RgbImage picture = {},
                 const ReliefView& pictureView = {});
  // Chunks or a sample of relief have been read (error empty), or a read
  // failed: the view redraws, or shows error and asks for nothing more.
  void Fetched(const TileSetRelief* relief, const std::string& error);
  // The tile's relief could not be had: message instead of the image.
  void ShowMessage(const QString& message);
  // No tile at all.
  void Clear(const QString& message);
  // The selection's edges as the spin edits hold them.
  void SetEdges(const Edges<float>& edges);
  // The outline drawn in kOutlineColour, in the frame of the tile shown
  // (null: none).
  void SetOutline(std::shared_ptr<const Outline> outline);
  // Where the grid the conversions write lies, drawn in kFootprintColour
  // (empty: on the source's lattice, nothing drawn).
  void SetFootprint(OutlineRing footprint);
  // While a conversion runs the selection cannot be edited; a drag under
  // way is dropped.
  void SetEditingEnabled(bool enabled);
  void Fit();

  // Runs when a drawing of a set lacks chunks, or the status line a sample's
  // height: the caller has them read (ReliefLoader::Fetch) and calls Fetched.
  using SamplePlace = std::pair<std::int64_t, std::int64_t>;
  std::function<void(const std::shared_ptr<const TileSetRelief>&, std::vector<ChunkKey>, std::optional<SamplePlace>)>
      OnFetch;

  bool HasTile() const { return hasTile_; }
  bool HasImage() const { return relief_ != nullptr; }
  // A tile's pyramid, or a set's overview.
  std::shared_ptr<const ReliefPyramid> Relief() const { return relief_ ? relief_->Overview() : nullptr; }
  const std::shared_ptr<const TileSetRelief>& ShownRelief() const { return relief_; }
  // Where the tile lies on the image drawn now, which fills ImageArea().
  ReliefView CurrentView() const;
  // What the image shows off the tile.
  Rgb Background() const;
  // The relief as last drawn, without ticks and selection.
  const RgbImage& Picture() const { return pixels_; }
  // Chunks the last drawing lacked.
  std::size_t MissingChunks() const { return missing_.size(); }
  // The part of the widget the tile is drawn in, inside the tick margins.
  QRect ImageArea() const;
  // Pixels per sample, and where the tile's north-west corner lies in the
  // widget.
  double Scale() const { return scale_; }
  QPointF TileOrigin() const;
  // Where a longitude and a latitude lie in the widget: the position of
  // column k lies in the middle of the column's cell.
  double XOfLongitude(double longitude) const;
  double YOfLatitude(double latitude) const;
  // The rectangle drawn now: the selection, or the drag's while one runs.
  // Empty without a tile. A selection drawn in two parts gives its first,
  // from its western edge to the box's east edge.
  QRectF SelectionOnScreen() const;
  // The parts drawn, with the sides where they meet the box's edges open.
  struct ScreenPart {
    QRectF rect;
    bool westOpen = false, eastOpen = false;
  };
  std::vector<ScreenPart> SelectionPartsOnScreen() const;
  bool Dragging() const { return drag_ != Drag::None; }
  const QString& StatusText() const { return status_; }
  // The status line at its widest for a tile (a set's box): a sample's
  // place far south and west of the equator and the meridian, its last row
  // and column, and a height as wide as the tile's heights come
  // (floatHeights: with decimals).
  static QString WidestStatus(const DemTileHeader& header, bool floatHeights);
  // How often the image has been drawn from the relief.
  int Renders() const { return renders_; }

 signals:
  // The position, sample and height under the mouse, or empty off the tile.
  void StatusChanged(const QString& text);
  // A drag ended with these edges chosen, to be written into the spin edits.
  // Emitted from a mouse event: a receiver shows its own errors rather than
  // throwing them through Qt's event code.
  void EdgesChosen(const Edges<std::optional<float>>& edges);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { None, NewSelection, Edges, Pan };

  // Cell space (u east, v south, in samples from the tile's north-west
  // corner: the cell of row r and column k covers [k - 1, k) x [r - 1, r))
  // from widget coordinates and back.
  double UAt(double x) const;
  double VAt(double y) const;
  double XAt(double u) const;
  double YAt(double v) const;
  double FitScale() const;
  void ZoomAbout(QPointF at, double factor);
  void ClampOrigin();
  void ViewChanged();
  void DropRelief();
  void RenderIfNeeded();
  void ImageFromPixels();
  void RequestFetch();
  // The edges shown now, in sample space (the drag's while one runs).
  Edges<double> ShownEdges() const;
  void UpdateStatus(QPointF at);
  void UpdateCursor(QPointF at);
  // The edges a press at `at` would grab, as flags; none when it is not near
  // the selection's outline.
  struct Grab {
    bool north = false, south = false, west = false, east = false;
    bool Any() const { return north || south || west || east; }
  };
  Grab GrabAt(QPointF at) const;
  void DragTo(QPointF at);
  void CancelDrag();
  void FinishDrag();
  bool ChoosingEdges() const { return drag_ == Drag::NewSelection || drag_ == Drag::Edges; }
  void PaintSelection(QPainter& painter, const QRectF& tile, const QRect& area) const;
  void PaintOutline(QPainter& painter, const QRectF& tile) const;
  void PaintFootprint(QPainter& painter, const QRectF& tile, const QRect& area) const;
  // ring as a closed line in pen, clipped to clip, and a turn west again on
  // a set round the globe.
  void PaintRing(QPainter& painter, const QRectF& tile, const QRectF& clip, const QPen& pen,
                 const OutlineRing& ring) const;
  // Latitude and longitude ticks and labels around the tile.
  void PaintTicks(QPainter& painter, const QRectF& tile) const;
  void PaintLongitudeTicks(QPainter& painter, const QRectF& tile) const;
  void PaintLatitudeTicks(QPainter& painter, const QRectF& tile) const;

  DemTileHeader header_{};
  bool hasTile_ = false;
  std::int64_t turnCols_ = 0;
  std::shared_ptr<const TileSetRelief> relief_;
  std::vector<ChunkKey> missing_;         // what the last drawing lacked
  std::optional<SamplePlace> wantedSample_;  // the status line waits for it
  QString fetchError_;  // a read failed: nothing more is asked for until the next tile
  // Chunks arrive a few milliseconds apart: the image is drawn again once
  // for all that arrived within kArrivalRedrawMs, so that the event loop
  // turns between the redraws.
  QTimer arrivalRedraw_;
  QPointF mouseAt_{-1, -1};
  QString message_;
  Edges<float> edges_{};
  std::shared_ptr<const Outline> outline_;
  OutlineRing footprint_;
  bool editable_ = true;

  double scale_ = 1;  // pixels per sample
  double originX_ = 0, originY_ = 0;  // the tile's north-west corner in the image area
  bool fitted_ = true;
  double wheelSteps_ = 0;

  RgbImage pixels_;
  QImage image_;  // over pixels_
  bool imageValid_ = false;
  int renders_ = 0;

  Drag drag_ = Drag::None;
  QPointF pressAt_;
  bool moved_ = false;
  Grab grabbed_;
  Edges<double> dragged_{};  // the drag's edges in sample space
  bool wrappedAtPress_ = false;  // the grabbed selection crossed the box's east edge
  bool shiftedAtPress_ = false;  // and lay wholly past it: both edges move a turn
  double panOriginX_ = 0, panOriginY_ = 0;
  bool spaceHeld_ = false;

  QString status_;
};

}  // namespace orolith
