/*
 * Draws a relief into the image area at scale_ pixels per sample, shifted by originX_ and
 * originY_, with axis ticks, the selection, the outline and the footprint over it. It also turns
 * mouse and keys into panning, zooming and the dragging of edges. UAt and VAt map pixels to
 * fractional sample columns and rows; XAt and YAt map them back. Each change of view goes through
 * ViewChanged, which only marks the image stale; paintEvent then renders, collects the chunks
 * still missing and asks OnFetch for them, and arrivals reported to Fetched redraw after a short
 * timer. A drag keeps its edges in dragged_ until the release, when FinishDrag turns them into
 * edges through the header and emits EdgesChosen.
 */
#include "app/gui/TilePreviewView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/Coordinates.h"
#include "app/WindowTexts.h"
#include "platform/NumberFormat.h"
#include "platform/gui/Application.h"

namespace orolith {

namespace {

// In pixels; ImageArea keeps room for it on every side.
constexpr int kTickLength = 5;
constexpr double kMaxScale = 64;      // pixels per sample at the closest zoom
constexpr double kWheelFactor = 1.25;  // per notch of the wheel
constexpr double kGrabDistance = 5;    // pixels from an edge that still grab it
// Arrivals within this many milliseconds share a single redraw.
constexpr int kArrivalRedrawMs = 40;
// Pixel boundaries computed from whole samples may miss by a hair.
constexpr double kHair = 1e-6;

// An edge of the header can be NaN or infinite; no selection is then drawn or grabbed.
bool Finite(const Edges<double>& o) {
  return std::isfinite(o.North) && std::isfinite(o.South) && std::isfinite(o.West) && std::isfinite(o.East);
}

// Ticks drawn along one edge at most; a header whose numbers would give more
// (or so many that counting them loses whole numbers) gets none.
constexpr double kMaxTicks = 100;

// Worked example: from 10.2, to 10.9, step 0.25 gives first ceil(40.8)=41 and last floor(43.6)=43,
// so ticks at 10.25, 10.5 and 10.75. kHair lets a quotient of 40.9999999 still count as 41. The
// 1e15 bound keeps the whole-number counter exact in a double.
bool FewTicks(double from, double to, double step) {
  const double first = std::ceil(from / step - kHair), last = std::floor(to / step + kHair);
  return std::isfinite(first) && std::isfinite(last) && last - first <= kMaxTicks &&
         std::fabs(first) < 1e15 && std::fabs(last) < 1e15;
}

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least least.
double NiceStep(double least) {
  // Worked example: least 0.037 gives log10 -1.43, floored to -2, so power is 0.01. The candidates
  // 0.01, 0.02 and 0.025 are too small, and 0.05 is returned.
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= least) return m * power;
  return 10 * power;
}

// The position, sample and height (if known) as the status line gives them.
std::string StatusLine(double lat, double lon, std::int64_t row, std::int64_t col, const std::string* height) {
  const char separator = DecimalSeparator();
  std::string line = "Latitude " + FormatDecimalDegrees(lat, separator) + " (" +
                     FormatDms(lat, CoordinateAxis::Latitude, separator) + ")   Longitude " +
                     FormatDecimalDegrees(lon, separator) + " (" +
                     FormatDms(lon, CoordinateAxis::Longitude, separator) + ")   Row " + FormatInteger(row) +
                     "   Column " + FormatInteger(col);
  // The height is left out while it is unknown.
  if (height) line += "   Height " + *height;
  return line;
}

}  // namespace

TilePreviewView::TilePreviewView(QWidget* parent) : QWidget(parent) {
  // Mouse tracking lets moves with no button held update the status line and the cursor.
  setMouseTracking(true);
  // Strong focus lets F, Space and Escape reach the view.
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(160, 120);
  // Fetched starts the timer only when it is idle, so a stream of arrivals redraws once per
  // interval and not once per chunk.
  arrivalRedraw_.setSingleShot(true);
  arrivalRedraw_.setInterval(kArrivalRedrawMs);
  connect(&arrivalRedraw_, &QTimer::timeout, this, [this] { ViewChanged(); });
}

void TilePreviewView::SetTile(const DemTileHeader& header, const QString& message, std::int64_t turnCols) {
  CancelDrag();
  header_ = header;
  // A header with no rows or no columns counts as no tile: nothing is fitted, ticked, selected or
  // edited.
  hasTile_ = header.NumRow > 0 && header.NumCol > 0;
  turnCols_ = turnCols;
  // The previous relief belongs to the previous tile. message_ is shown until SetRelief arrives.
  DropRelief();
  message_ = message;
  Fit();
  ViewChanged();
}

void TilePreviewView::SetRelief(std::shared_ptr<const ReliefPyramid> relief) {
  // A single pyramid is wrapped as a TileSetRelief, so that one path draws both cases.
  SetRelief(relief ? TileSetRelief::OfTile(std::move(relief)) : nullptr);
}

void TilePreviewView::SetRelief(std::shared_ptr<const TileSetRelief> relief, RgbImage picture,
                                const ReliefView& pictureView) {
  DropRelief();
  relief_ = std::move(relief);
  message_.clear();
  // The image is marked stale first; a picture drawn by the worker replaces the render only when
  // it was drawn for exactly the view shown now.
  ViewChanged();
  const ReliefView now = CurrentView();
  // Exact equality suffices, because both views come from CurrentView. Any pan, zoom or resize
  // since the request changes a field, and paintEvent then renders anew, for example after the
  // window is resized while the load runs.
  if (relief_ && !picture.Pixels.empty() && now.ScaleX == pictureView.ScaleX && now.ScaleY == pictureView.ScaleY &&
      now.OriginX == pictureView.OriginX && now.OriginY == pictureView.OriginY &&
      now.Width == pictureView.Width && now.Height == pictureView.Height) {
    pixels_ = std::move(picture);
    ImageFromPixels();
  }
}

// The fetch state goes with the relief, so arrivals, a pending sample or an error for the old
// relief do not carry over.
void TilePreviewView::DropRelief() {
  arrivalRedraw_.stop();
  relief_.reset();
  missing_.clear();
  wantedSample_.reset();
  fetchError_.clear();
}

void TilePreviewView::Fetched(const TileSetRelief* relief, const std::string& error) {
  // Matched by pointer against the relief shown now.
  if (!relief || relief != relief_.get()) return;  // for a relief no longer shown
  if (!error.empty()) {
    // The overview stays; what cannot be read is not asked for again.
    fetchError_ = QString::fromStdString(error);
    // While fetchError_ is set, RenderIfNeeded collects no missing chunks and RequestFetch asks
    // for nothing. This lasts until DropRelief clears the error.
    missing_.clear();
    wantedSample_.reset();
    status_ = fetchError_;
    emit StatusChanged(status_);
    return;
  }
  if (!arrivalRedraw_.isActive()) arrivalRedraw_.start();
  // The arrival may be the sample under the mouse, whose height can be shown now.
  if (wantedSample_) UpdateStatus(mouseAt_);
}

void TilePreviewView::ShowMessage(const QString& message) {
  DropRelief();
  message_ = message;
  ViewChanged();
}

void TilePreviewView::Clear(const QString& message) {
  CancelDrag();
  hasTile_ = false;
  turnCols_ = 0;
  DropRelief();
  // image_ points into pixels_, so it is dropped before the pixels it uses.
  image_ = QImage();
  pixels_ = RgbImage();
  message_ = message;
  status_.clear();
  emit StatusChanged(status_);
  ViewChanged();
}

void TilePreviewView::SetEdges(const Edges<float>& edges) {
  edges_ = edges;
  update();
}

void TilePreviewView::SetOutline(std::shared_ptr<const Outline> outline) {
  outline_ = std::move(outline);
  update();
}

void TilePreviewView::SetFootprint(OutlineRing footprint) {
  footprint_ = std::move(footprint);
  update();
}

void TilePreviewView::SetEditingEnabled(bool enabled) {
  editable_ = enabled;
  // Only an edge drag is cancelled; a pan goes on.
  if (!enabled && ChoosingEdges()) CancelDrag();
}

// The margins hold the tick labels: a label as wide as "-000.000" on the left, half of one on the
// right, and a line of text under the bottom ticks.
QRect TilePreviewView::ImageArea() const {
  const QFontMetrics fm = fontMetrics();
  const int left = fm.horizontalAdvance("-000.000") + kTickLength + 6;
  const int right = fm.horizontalAdvance("-000.000") / 2 + 2;
  const int top = std::max(kTickLength + 4, fm.height() / 2 + 2);
  const int bottom = fm.height() + kTickLength + 4;
  return rect().adjusted(left, top, -right, -bottom);
}

// Worked example: with the area's left at 50, originX_ 10 and scale_ 2, x 70 gives u (70-50-10)/2
// = 5.
double TilePreviewView::UAt(double x) const { return (x - ImageArea().left() - originX_) / scale_; }
double TilePreviewView::VAt(double y) const { return (y - ImageArea().top() - originY_) / scale_; }
double TilePreviewView::XAt(double u) const { return ImageArea().left() + originX_ + u * scale_; }
double TilePreviewView::YAt(double v) const { return ImageArea().top() + originY_ + v * scale_; }

QPointF TilePreviewView::TileOrigin() const { return {XAt(0), YAt(0)}; }

// A sample stands for the middle of its cell. With StepLon 0.01, UpperLeftLon+0.03 maps to u 3.5,
// the middle of 0-based column 3.
double TilePreviewView::XOfLongitude(double longitude) const {
  return XAt((longitude - header_.UpperLeftLon) / header_.StepLon + 0.5);
}

// Rows grow southward, so the latitude difference is taken the other way round.
double TilePreviewView::YOfLatitude(double latitude) const {
  return YAt((header_.UpperLeftLat - latitude) / header_.StepLat + 0.5);
}

// The smaller ratio makes the whole tile fit: an area of 600 by 400 for 1200 columns by 400 rows
// gives min(0.5, 1) = 0.5. With no tile or an empty area the result is 1.
double TilePreviewView::FitScale() const {
  const QRect area = ImageArea();
  if (!hasTile_ || area.width() <= 0 || area.height() <= 0) return 1;
  return std::min(static_cast<double>(area.width()) / header_.NumCol,
                  static_cast<double>(area.height()) / header_.NumRow);
}

void TilePreviewView::Fit() {
  scale_ = FitScale();
  fitted_ = true;
  ClampOrigin();  // centres the tile, which now fits
  ViewChanged();
}

// u and v are taken before the scale changes, and the origin is solved so that XAt(u) and YAt(v)
// fall on at again. The sample under the mouse stays put.
void TilePreviewView::ZoomAbout(QPointF at, double factor) {
  if (!hasTile_) return;
  const double u = UAt(at.x()), v = VAt(at.y());
  const double fit = FitScale();
  // When the fit already exceeds kMaxScale, both bounds are the fit and the wheel does nothing.
  // fitted_ stays true at the fit, so resizes refit.
  scale_ = std::clamp(scale_ * factor, fit, std::max(fit, kMaxScale));
  fitted_ = scale_ <= fit;
  const QRect area = ImageArea();
  originX_ = at.x() - area.left() - u * scale_;
  originY_ = at.y() - area.top() - v * scale_;
  ClampOrigin();
  ViewChanged();
}

// A tile smaller than the area is centred in it; a larger one cannot be
// pulled away from the area's edges.
void TilePreviewView::ClampOrigin() {
  if (!hasTile_) return;
  const QRect area = ImageArea();
  // Worked example: for an area 500 wide, an extent of 300 is centred at origin 100; an extent of
  // 800 keeps its origin within [-300, 0], so no gap opens at either side.
  auto clamp = [](double origin, double extent, double size) {
    return extent <= size ? (size - extent) / 2 : std::clamp(origin, size - extent, 0.0);
  };
  originX_ = clamp(originX_, header_.NumCol * scale_, area.width());
  originY_ = clamp(originY_, header_.NumRow * scale_, area.height());
}

void TilePreviewView::ViewChanged() {
  // Rendering waits for paintEvent, so several changes within one event render once.
  imageValid_ = false;
  update();
}

ReliefView TilePreviewView::CurrentView() const {
  const QRect area = ImageArea();
  ReliefView view;
  view.ScaleX = view.ScaleY = scale_;
  view.OriginX = originX_;
  view.OriginY = originY_;
  // A widget smaller than its margins gives a negative area, counted as 0.
  view.Width = std::max(area.width(), 0);
  view.Height = std::max(area.height(), 0);
  return view;
}

Rgb TilePreviewView::Background() const {
  const QColor window = palette().color(QPalette::Window);
  return MakeRgb(window.red(), window.green(), window.blue());
}

void TilePreviewView::RenderIfNeeded() {
  if (imageValid_ || !relief_) return;
  missing_.clear();
  // Missing chunks are collected only while no read has failed.
  relief_->Render(CurrentView(), Background(), pixels_, fetchError_.isEmpty() ? &missing_ : nullptr);
  ImageFromPixels();
  if (!missing_.empty()) RequestFetch();
}

void TilePreviewView::ImageFromPixels() {
  // QImage wraps the pixels_ buffer without copying it, so image_ is valid only while pixels_
  // keeps that buffer. Each row is Width times 4 bytes.
  image_ = QImage(reinterpret_cast<const uchar*>(pixels_.Pixels.data()), pixels_.Width, pixels_.Height,
                  static_cast<qsizetype>(pixels_.Width) * 4, QImage::Format_RGB32);
  imageValid_ = true;
  ++renders_;
}

void TilePreviewView::RequestFetch() {
  // The whole missing list and the hovered sample go out together; the loader's Fetch replaces
  // whatever it still had to read.
  if (OnFetch && relief_ && relief_->Set() && fetchError_.isEmpty()) OnFetch(relief_, missing_, wantedSample_);
}

Edges<double> TilePreviewView::ShownEdges() const {
  // A new selection shows the dragged edges only once it has moved; until then the stored edges
  // stay drawn.
  const bool dragging = drag_ == Drag::Edges || (drag_ == Drag::NewSelection && moved_);
  return dragging ? dragged_ : EdgeOffsetsOf(header_, edges_);
}

std::vector<TilePreviewView::ScreenPart> TilePreviewView::SelectionPartsOnScreen() const {
  if (!hasTile_) return {};
  const Edges<double> o = ShownEdges();
  if (!Finite(o)) return {};
  std::vector<ScreenPart> parts;
  // One rectangle per part. Open sides mark where a part meets the box's edge and goes on.
  for (const SelectionPart& p : SelectionParts(o, header_.NumCol, turnCols_)) {
    const Edges<double>& e = p.Offsets;
    parts.push_back({QRectF(QPointF(XAt(e.West), YAt(e.North)), QPointF(XAt(e.East), YAt(e.South))).normalized(),
                     p.WestOpen, p.EastOpen});
  }
  return parts;
}

QRectF TilePreviewView::SelectionOnScreen() const {
  const std::vector<ScreenPart> parts = SelectionPartsOnScreen();
  // Only the first part is returned.
  return parts.empty() ? QRectF() : parts.front().rect;
}

void TilePreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect area = ImageArea();
  if (!relief_) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message_);
  } else {
    RenderIfNeeded();
    painter.drawImage(area.topLeft(), image_);
  }
  if (!hasTile_) return;

  // The tile's rectangle is cut to the area. Later layers are painted over earlier ones:
  // selection, outline, footprint, border, ticks.
  const QRectF tile = QRectF(TileOrigin(), QSizeF(header_.NumCol * scale_, header_.NumRow * scale_)) & QRectF(area);
  PaintSelection(painter, tile, area);
  PaintOutline(painter, tile);
  PaintFootprint(painter, tile, area);
  painter.setPen(palette().color(QPalette::Mid));
  // Moved by one pixel on the top and left, so the border lies just outside the tile's pixels.
  painter.drawRect(tile.adjusted(-1, -1, 0, 0));
  PaintTicks(painter, tile);
}

void TilePreviewView::PaintSelection(QPainter& painter, const QRectF& tile, const QRect& area) const {
  const std::vector<ScreenPart> parts = SelectionPartsOnScreen();
  if (parts.empty()) return;
  painter.save();
  painter.setClipRect(area);
  // What lies outside the selection is dimmed, so the window stands out.
  QPainterPath outside;
  outside.addRect(tile);
  QPainterPath inside;
  inside.setFillRule(Qt::WindingFill);
  for (const ScreenPart& p : parts) inside.addRect(p.rect);
  // Winding fill makes the parts one union, so overlapping parts are not dimmed where they meet;
  // the tile minus that union gets a black of alpha 60.
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 60));
  QPen pen(QColor::fromRgb(kSelectionColour));
  pen.setWidth(2);
  painter.setPen(pen);
  for (const ScreenPart& p : parts) {
    if (!p.westOpen && !p.eastOpen) {
      painter.drawRect(p.rect);
      continue;
    }
    // Where a part meets the box's edge the selection goes on round the globe.
    painter.drawLine(p.rect.topLeft(), p.rect.topRight());
    painter.drawLine(p.rect.bottomLeft(), p.rect.bottomRight());
    if (!p.westOpen) painter.drawLine(p.rect.topLeft(), p.rect.bottomLeft());
    if (!p.eastOpen) painter.drawLine(p.rect.topRight(), p.rect.bottomRight());
  }
  painter.restore();
}

void TilePreviewView::PaintRing(QPainter& painter, const QRectF& tile, const QRectF& clip, const QPen& pen,
                                const OutlineRing& ring) const {
  // Written as !(step > 0), so a NaN step is refused too.
  if (ring.empty() || tile.isEmpty() || !(header_.StepLon > 0) || !(header_.StepLat > 0)) return;
  painter.save();
  painter.setClipRect(clip);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(ring.size()));
  // The mask, too, takes each sample as the middle of its cell.
  for (const OutlinePoint& p : ring) line << QPointF(XOfLongitude(p.Lon), YOfLatitude(p.Lat));
  painter.drawPolygon(line);
  // Round the globe longitudes run on past the box's east edge: that part
  // is drawn again a turn west, where the box shows it.
  const double turn = static_cast<double>(turnCols_) * scale_;
  if (turn > 0) painter.drawPolygon(line.translated(-turn, 0));
  painter.restore();
}

void TilePreviewView::PaintOutline(QPainter& painter, const QRectF& tile) const {
  if (!outline_) return;
  QPen pen(QColor::fromRgb(kOutlineColour));
  pen.setWidth(2);
  for (const OutlinePolygon& polygon : outline_->Polygons) {
    // Outline rings are clipped to the tile; the footprint uses the whole area.
    PaintRing(painter, tile, tile, pen, polygon.Outer);
    for (const OutlineRing& hole : polygon.Holes) PaintRing(painter, tile, tile, pen, hole);
  }
}

void TilePreviewView::PaintFootprint(QPainter& painter, const QRectF& tile, const QRect& area) const {
  // Dashed, so that where it runs along the selection both are seen; off
  // the tile too, where the grid's nodes have no heights.
  QPen pen(QColor::fromRgb(kFootprintColour));
  pen.setWidth(2);
  pen.setStyle(Qt::DashLine);
  PaintRing(painter, tile, area, pen, footprint_);
}

void TilePreviewView::PaintTicks(QPainter& painter, const QRectF& tile) const {
  const DemTileHeader& h = header_;
  if (tile.isEmpty() || !(h.StepLon > 0) || !(h.StepLat > 0) || !std::isfinite(h.StepLon) ||
      !std::isfinite(h.StepLat))
    return;
  painter.setPen(palette().color(QPalette::WindowText));
  PaintLongitudeTicks(painter, tile);
  PaintLatitudeTicks(painter, tile);
}

// Along the top and bottom, labelled below.
void TilePreviewView::PaintLongitudeTicks(QPainter& painter, const QRectF& tile) const {
  const DemTileHeader& h = header_;
  const QFontMetrics fm = fontMetrics();
  // The gap between ticks is a label's width plus 12 pixels, in degrees: pixels times StepLon over
  // scale_. A 60-pixel label at scale_ 2 and StepLon 0.001 gives 0.036, which NiceStep raises to
  // 0.05.
  const double lonStep = NiceStep((fm.horizontalAdvance("-000.000") + 12) * h.StepLon / scale_);
  // The 0.5 undoes the cell-centre offset of XOfLongitude, giving the longitude of the tile's left
  // pixel.
  const double west = h.UpperLeftLon + (UAt(tile.left()) - 0.5) * h.StepLon;
  const double east = h.UpperLeftLon + (UAt(tile.right()) - 0.5) * h.StepLon;
  if (!FewTicks(west, east, lonStep)) return;
  // Each longitude is i times the step and not a running sum, so no rounding error builds up along
  // the edge.
  for (double i = std::ceil(west / lonStep - kHair); i * lonStep <= east + kHair * lonStep; ++i) {
    const double lon = i * lonStep;
    // Rounded to whole pixels, so the tick lines are not blurred.
    const double x = std::round(XOfLongitude(lon));
    painter.drawLine(QPointF(x, tile.top() - kTickLength), QPointF(x, tile.top() - 1));
    painter.drawLine(QPointF(x, tile.bottom() + 1), QPointF(x, tile.bottom() + kTickLength));
    const QString label = QString::fromStdString(FormatGeneral(lon));
    const int w = fm.horizontalAdvance(label);
    painter.drawText(QPointF(x - w / 2.0, tile.bottom() + kTickLength + 2 + fm.ascent()), label);
  }
}

// Along the left and right, labelled on the left.
void TilePreviewView::PaintLatitudeTicks(QPainter& painter, const QRectF& tile) const {
  const DemTileHeader& h = header_;
  const QFontMetrics fm = fontMetrics();
  // Latitude ticks lie at least 2.5 text lines apart.
  const double latStep = NiceStep(fm.height() * 2.5 * h.StepLat / scale_);
  const double north = h.UpperLeftLat - (VAt(tile.top()) - 0.5) * h.StepLat;
  const double south = h.UpperLeftLat - (VAt(tile.bottom()) - 0.5) * h.StepLat;
  if (!FewTicks(south, north, latStep)) return;
  for (double i = std::ceil(south / latStep - kHair); i * latStep <= north + kHair * latStep; ++i) {
    const double lat = i * latStep;
    const double y = std::round(YOfLatitude(lat));
    painter.drawLine(QPointF(tile.left() - kTickLength, y), QPointF(tile.left() - 1, y));
    painter.drawLine(QPointF(tile.right() + 1, y), QPointF(tile.right() + kTickLength, y));
    const QString label = QString::fromStdString(FormatGeneral(lat));
    const int w = fm.horizontalAdvance(label);
    painter.drawText(QPointF(tile.left() - kTickLength - 3 - w, y + fm.ascent() / 2.0 - 1), label);
  }
}

void TilePreviewView::resizeEvent(QResizeEvent*) {
  // A fitted view refits to the new size; any other view keeps its scale and only has its origin
  // clamped again.
  if (fitted_)
    Fit();
  else
    ClampOrigin();
  ViewChanged();
}

TilePreviewView::Grab TilePreviewView::GrabAt(QPointF at) const {
  Grab g;
  if (!hasTile_ || !editable_) return g;
  const Edges<double> o = EdgeOffsetsOf(header_, edges_);
  if (!Finite(o)) return g;
  // Each edge is taken where it is drawn; an open side is no edge.
  for (const SelectionPart& part : SelectionParts(o, header_.NumCol, turnCols_)) {
    const Edges<double>& e = part.Offsets;
    const double xw = XAt(e.West), xe = XAt(e.East), yn = YAt(e.North), ys = YAt(e.South);
    // alongY means the mouse lies within the vertical span of the west and east edges, widened by
    // the grab distance; alongX means the same for north and south.
    const bool alongY = at.y() >= std::min(yn, ys) - kGrabDistance && at.y() <= std::max(yn, ys) + kGrabDistance;
    const bool alongX = at.x() >= std::min(xw, xe) - kGrabDistance && at.x() <= std::max(xw, xe) + kGrabDistance;
    const double far = std::numeric_limits<double>::infinity();
    // An open side counts as infinitely far, so it is never grabbed.
    const double dw = part.WestOpen ? far : std::fabs(at.x() - xw), de = part.EastOpen ? far : std::fabs(at.x() - xe);
    const double dn = std::fabs(at.y() - yn), ds = std::fabs(at.y() - ys);
    // The nearer of west and east is grabbed. At a corner one vertical and one horizontal edge can
    // be grabbed together.
    if (alongY && std::min(dw, de) <= kGrabDistance) (dw <= de ? g.west : g.east) = true;
    if (alongX && std::min(dn, ds) <= kGrabDistance) (dn <= ds ? g.north : g.south) = true;
  }
  return g;
}

void TilePreviewView::mousePressEvent(QMouseEvent* event) {
  // A press while a drag is running, such as a second button, is ignored.
  if (!hasTile_ || drag_ != Drag::None) return;
  const QPointF at = event->position();
  // Panning works even while editing is disabled.
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
    drag_ = Drag::Pan;
    pressAt_ = at;
    panOriginX_ = originX_;
    panOriginY_ = originY_;
    UpdateCursor(at);
    return;
  }
  if (event->button() != Qt::LeftButton || !editable_) return;
  const Grab grab = GrabAt(at);
  if (grab.Any()) {
    drag_ = Drag::Edges;
    grabbed_ = grab;
    dragged_ = EdgeOffsetsOf(header_, edges_);
    // A selection past the box's east edge is dragged where it is drawn.
    const double cols = header_.NumCol, turn = static_cast<double>(turnCols_);
    // Worked example: 3600 columns and turnCols_ 3600 with West 3700 and East 3800 is moved to 100
    // to 200, where it is drawn. West 3500 with East 3700 stays put and counts as wrapped, since
    // East passes 3600.
    shiftedAtPress_ = turnCols_ > 0 && dragged_.West >= cols - kHair;
    if (shiftedAtPress_) {
      dragged_.West -= turn;
      dragged_.East -= turn;
    }
    wrappedAtPress_ = turnCols_ > 0 && dragged_.East > cols + kHair;
  } else {
    const QRectF tile = QRectF(TileOrigin(), QSizeF(header_.NumCol * scale_, header_.NumRow * scale_));
    // A new selection starts only on the tile and inside the image area.
    if (!tile.contains(at) || !ImageArea().contains(at.toPoint())) return;
    drag_ = Drag::NewSelection;
  }
  pressAt_ = at;
  moved_ = false;
}

void TilePreviewView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (drag_ == Drag::Pan) {
    originX_ = panOriginX_ + (at.x() - pressAt_.x());
    originY_ = panOriginY_ + (at.y() - pressAt_.y());
    fitted_ = false;
    ClampOrigin();
    ViewChanged();
  } else if (ChoosingEdges()) {
    // Until the move passes the platform's drag distance, the press counts as a click; after that,
    // every move drags.
    if (moved_ || (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      moved_ = true;
      DragTo(at);
      update();
    }
  }
  UpdateStatus(at);
  // The cursor is not changed during a drag, so the drag's cursor stays.
  if (drag_ == Drag::None) UpdateCursor(at);
}

// The drag's edges on sample boundaries: a new selection takes every sample
// that a pixel between the press and here covers, an edge that is moved the
// boundary nearest the mouse. Both are held to the tile, and a moved edge
// keeps at least one sample between it and the edge across.
void TilePreviewView::DragTo(QPointF at) {
  const double cols = header_.NumCol, rows = header_.NumRow;
  if (drag_ == Drag::NewSelection) {
    // Whole pixels lo to hi are covered, from lo's left side to hi+1. At scale_ 4 with no offsets,
    // a press at 10 and a move to 21 give first floor(2.5)=2 and last ceil(5.5)=6, so columns 2 to
    // 5. last stays at least first+1.
    auto span = [](double a, double b, double count, auto toSample, double& first, double& last) {
      const double lo = std::floor(std::min(a, b)), hi = std::floor(std::max(a, b));
      first = std::clamp(std::floor(toSample(lo) + kHair), 0.0, count - 1);
      last = std::clamp(std::ceil(toSample(hi + 1) - kHair), first + 1, count);
    };
    span(pressAt_.x(), at.x(), cols, [this](double x) { return UAt(x); }, dragged_.West, dragged_.East);
    span(pressAt_.y(), at.y(), rows, [this](double y) { return VAt(y); }, dragged_.North, dragged_.South);
    return;
  }
  const double u = std::round(UAt(at.x())), v = std::round(VAt(at.y()));
  if (wrappedAtPress_) {
    // The eastern edge is drawn a turn west of where it lies; the window
    // keeps a column on the box's east side and goes round once at most.
    const double turn = static_cast<double>(turnCols_);
    // Worked example: 3600 columns, turn 3600, West 3500 and East 3700. West may move within [100,
    // 3599], and East within [3600, 7100], so the selection never passes its own other edge.
    const double east = std::ceil(dragged_.East - kHair), west = std::floor(dragged_.West + kHair);
    if (grabbed_.west) dragged_.West = std::clamp(u, std::max(0.0, east - turn), cols - 1);
    if (grabbed_.east) dragged_.East = std::clamp(u + turn, std::max(cols, west + 1), west + turn);
  } else {
    // Each moved edge stays within the tile and at least one sample from the edge across.
    if (grabbed_.west) dragged_.West = std::clamp(u, 0.0, std::max(0.0, std::ceil(dragged_.East - kHair) - 1));
    if (grabbed_.east) dragged_.East = std::clamp(u, std::min(cols, std::floor(dragged_.West + kHair) + 1), cols);
  }
  if (grabbed_.north) dragged_.North = std::clamp(v, 0.0, std::max(0.0, std::ceil(dragged_.South - kHair) - 1));
  if (grabbed_.south) dragged_.South = std::clamp(v, std::min(rows, std::floor(dragged_.North + kHair) + 1), rows);
}

void TilePreviewView::CancelDrag() {
  if (drag_ == Drag::None) return;
  drag_ = Drag::None;
  moved_ = false;
  update();
}

void TilePreviewView::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (drag_ == Drag::Pan && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
    drag_ = Drag::None;
  } else if (event->button() == Qt::LeftButton && ChoosingEdges()) {
    if (moved_)
      FinishDrag();
    else
      CancelDrag();  // a click chooses nothing
  }
  UpdateCursor(at);
}

void TilePreviewView::FinishDrag() {
  // A new selection writes all four edges; an edge drag writes only the grabbed ones.
  Grab grab = drag_ == Drag::NewSelection ? Grab{true, true, true, true} : grabbed_;
  // Moved a turn west to be dragged, both edges are written there.
  if (drag_ == Drag::Edges && shiftedAtPress_ && (grab.west || grab.east)) grab.west = grab.east = true;
  const Edges<double> d = dragged_;
  drag_ = Drag::None;
  moved_ = false;
  update();
  Edges<std::optional<float>> chosen;
  // Qt's event code is not built to be unwound through: an edge that cannot
  // be had is shown here, as the event loop would show it.
  try {
    // Rounded to the nearest whole sample boundary.
    auto boundary = [](double b) { return static_cast<std::int64_t>(std::llround(b)); };
    if (grab.north) chosen.North = NorthSouthEdgeAt(header_, boundary(d.North));
    if (grab.south) chosen.South = NorthSouthEdgeAt(header_, boundary(d.South));
    if (grab.west) chosen.West = WestEastEdgeAt(header_, boundary(d.West));
    if (grab.east) chosen.East = WestEastEdgeAt(header_, boundary(d.East));
  } catch (const std::exception& error) {
    ShowUnhandledError(error);
    return;
  }
  emit EdgesChosen(chosen);
}

void TilePreviewView::wheelEvent(QWheelEvent* event) {
  // 120 units make one notch: a delta of 240 gives 1.25 squared, 1.5625, and -120 gives 0.8.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0 || !hasTile_) return;
  ZoomAbout(event->position(), std::pow(kWheelFactor, notches));
  UpdateStatus(event->position());
}

void TilePreviewView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && ChoosingEdges()) {
    CancelDrag();
  } else if (event->key() == Qt::Key_F && !(event->modifiers() & ~Qt::KeypadModifier)) {
    Fit();
    UpdateStatus(mapFromGlobal(QCursor::pos()));  // another sample lies under the mouse now
  } else if (event->key() == Qt::Key_Space) {
    // Auto-repeats do not set the flag again; the release handler below likewise ignores them.
    if (!event->isAutoRepeat()) spaceHeld_ = true;
    UpdateCursor(mapFromGlobal(QCursor::pos()));
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TilePreviewView::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    spaceHeld_ = false;
    UpdateCursor(mapFromGlobal(QCursor::pos()));
  } else {
    QWidget::keyReleaseEvent(event);
  }
}

void TilePreviewView::leaveEvent(QEvent*) {
  if (status_.isEmpty()) return;
  status_.clear();
  emit StatusChanged(status_);
}

QString TilePreviewView::WidestStatus(const DemTileHeader& header, bool floatHeights) {
  // Returns the status line for the widest values the header allows, so the window can be sized to
  // show any line whole.
  if (header.NumRow <= 0 || header.NumCol <= 0) return {};
  // Heights of metres above or below sea level: five digits and a sign, and
  // the decimals a float's shortest form takes at that size.
  const std::string height = floatHeights ? HeightText(-10999.999f, DecimalSeparator()) : std::string("-32768");
  // Coordinates with the most digits, and the largest row and column, give the longest line.
  return QString::fromStdString(StatusLine(-88.888888, -178.888888, header.NumRow, header.NumCol, &height));
}

void TilePreviewView::UpdateStatus(QPointF at) {
  mouseAt_ = at;
  QString text;
  const double u = UAt(at.x()), v = VAt(at.y());
  // A read error stays in place of the position until the relief is dropped.
  if (!fetchError_.isEmpty()) {
    text = fetchError_;
  } else if (hasTile_ && ImageArea().contains(at.toPoint()) && u >= 0 && v >= 0 && u < header_.NumCol &&
             v < header_.NumRow) {
    // Row and column are 1-based for the header's positions and the status line, and 0-based for
    // KnownSample. A v of 0.7 gives row 1.
    const std::int32_t r = static_cast<std::int32_t>(v) + 1, k = static_cast<std::int32_t>(u) + 1;
    try {
      // The sample's position, in both forms the window around a point reads.
      const double lat = RowLatitude(header_, r), lon = ColumnLongitude(header_, k);
      std::optional<std::string> height;
      if (relief_) {
        // A set's height is shown once its sample has been read.
        const std::optional<float> z = relief_->KnownSample(r - 1, k - 1);
        if (z) {
          height = std::isnan(*z) ? std::string("no data") : HeightText(*z, DecimalSeparator());
          wantedSample_.reset();
        } else if (wantedSample_ != SamplePlace{r - 1, k - 1}) {
          wantedSample_ = SamplePlace{r - 1, k - 1};
          RequestFetch();
        }
      }
      text = QString::fromStdString(StatusLine(lat, lon, r, k, height ? &*height : nullptr));
    } catch (const std::exception&) {
      // A header whose positions overflow has none to show.
    }
  }
  if (text == status_) return;
  status_ = text;
  emit StatusChanged(status_);
}

void TilePreviewView::UpdateCursor(QPointF at) {
  if (drag_ == Drag::Pan) {
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  if (spaceHeld_) {
    setCursor(Qt::OpenHandCursor);
    return;
  }
  const Grab g = GrabAt(at);
  // A grabbed corner gets a diagonal cursor; a single edge gets a horizontal or vertical one.
  if ((g.north && g.west) || (g.south && g.east))
    setCursor(Qt::SizeFDiagCursor);
  else if ((g.north && g.east) || (g.south && g.west))
    setCursor(Qt::SizeBDiagCursor);
  else if (g.west || g.east)
    setCursor(Qt::SizeHorCursor);
  else if (g.north || g.south)
    setCursor(Qt::SizeVerCursor);
  else if (hasTile_ && editable_ && ImageArea().contains(at.toPoint()))
    setCursor(Qt::CrossCursor);
  else
    unsetCursor();
}

}  // namespace orolith
