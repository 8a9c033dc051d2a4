#include "conversion/Outline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/Errors.h"

namespace orolith {

Edges<double> Outline::Bounds() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Edges<double> b{-inf, inf, inf, -inf};
  for (const OutlinePolygon& p : Polygons)
    for (const OutlinePoint& q : p.Outer) {
      b.North = std::max(b.North, q.Lat);
      b.South = std::min(b.South, q.Lat);
      b.West = std::min(b.West, q.Lon);
      b.East = std::max(b.East, q.Lon);
    }
  return b;
}

namespace {

// Overlaps of a cell narrower than this share of it count as none: the
// lattice's positions are sums of rounded steps, and an outline drawn along
// cell boundaries misses them by as little.
constexpr double kHair = 1e-6;

// v as a 32-bit float on the chosen side of it.
float FloatAtOrAbove(double v) {
  const auto f = static_cast<float>(v);
  return f < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

float FloatAtOrBelow(double v) {
  const auto f = static_cast<float>(v);
  return f > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

OutlineWindow WindowOfOutline(const Outline& outline, const TileSet& source) {
  const DemTileHeader& h = source.Box();
  const Edges<double> b = outline.Bounds();
  const std::string refusal = "The outline in " + outline.Path + " does not meet the " +
                              (source.IsSingleTile() ? "tile" : "set");
  // Cell coordinates: the cell of box column k (0-based) covers [k, k + 1),
  // its sample in the middle. A cell is taken when it overlaps the box by
  // more than a hair; a box no wider than that takes the cell it lies in.
  const long double west = (b.West - static_cast<long double>(h.UpperLeftLon)) / h.StepLon + 0.5L;
  const long double east = (b.East - static_cast<long double>(h.UpperLeftLon)) / h.StepLon + 0.5L;
  const long double north = (static_cast<long double>(h.UpperLeftLat) - b.North) / h.StepLat + 0.5L;
  const long double south = (static_cast<long double>(h.UpperLeftLat) - b.South) / h.StepLat + 0.5L;
  constexpr long double kFar = static_cast<long double>(std::int64_t{1} << 52);
  if (!(west <= east && north <= south) || !(std::fabs(west) < kFar && std::fabs(east) < kFar) ||
      !(std::fabs(north) < kFar && std::fabs(south) < kFar))
    throw Error(refusal);
  auto cells = [](long double from, long double to) {
    const auto first = static_cast<std::int64_t>(std::floor(from + kHair));
    const auto end = std::max(static_cast<std::int64_t>(std::ceil(to - kHair)), first + 1);
    return std::pair{first, end};
  };
  auto [firstRow, endRow] = cells(north, south);
  auto [firstCol, endCol] = cells(west, east);
  firstRow = std::max<std::int64_t>(firstRow, 0);
  endRow = std::min<std::int64_t>(endRow, h.NumRow);
  firstCol = std::max<std::int64_t>(firstCol, 0);
  // Round the globe the outline lies from the set's west edge on (as
  // ReadOutline places it) and the window goes on past the box's east
  // edge, at most one turn.
  if (source.Wraps()) {
    if (firstCol >= source.TurnCols()) throw Error(refusal);
    endCol = std::min(endCol, firstCol + source.TurnCols());
  } else {
    endCol = std::min<std::int64_t>(endCol, h.NumCol);
  }
  if (firstRow >= endRow || firstCol >= endCol) throw Error(refusal);

  OutlineWindow w;
  w.Boundaries = {firstRow, endRow, firstCol, endCol};
  // The selection arithmetic truncates the distance from the box's first
  // sample: an edge a hair short of a sample's position would select the
  // one before it.
  w.Degrees.North = FloatAtOrBelow(RowLatitude(h, firstRow + 1));
  w.Degrees.South = FloatAtOrBelow(RowLatitude(h, endRow + 1));
  w.Degrees.West = FloatAtOrAbove(ColumnLongitude(h, firstCol + 1));
  w.Degrees.East = FloatAtOrAbove(ColumnLongitude(h, endCol + 1));
  return w;
}

namespace {

// The first node (0 .. Count) at or past x (past it when strict), west to
// east or north to south as the axis runs.
std::int64_t FirstNodeFrom(const GridAxis& axis, double x, bool strict) {
  const double spacing = axis.Spacing();
  auto reached = [&](std::int64_t j) {
    const double p = axis.At(j);
    return spacing > 0 ? (strict ? p > x : p >= x) : (strict ? p < x : p <= x);
  };
  const double guess = std::ceil((x - axis.At(0)) / spacing);
  std::int64_t j = 0;
  if (guess >= static_cast<double>(axis.Count))
    j = axis.Count;
  else if (guess > 0)
    j = static_cast<std::int64_t>(guess);
  while (j > 0 && reached(j - 1)) --j;
  while (j < axis.Count && !reached(j)) ++j;
  return j;
}

}  // namespace

OutlineMask::OutlineMask(GridReader& input, std::shared_ptr<const Outline> outline, OutlineRule rule)
    : Stage(input), outline_(std::move(outline)), rule_(rule) {
  const GridGeometry& g = Input().Geometry();
  if (!g.Geographic()) throw Error("An outline masks a grid in latitude and longitude only");
  cellWidth_ = std::fabs(g.Cols.Step);
  cellHeight_ = std::fabs(g.Rows.Step);
  for (std::size_t p = 0; p < outline_->Polygons.size(); ++p) {
    const OutlinePolygon& polygon = outline_->Polygons[p];
    auto addRing = [&](const OutlineRing& ring) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const OutlinePoint& a = ring[i];
        const OutlinePoint& b = ring[(i + 1) % ring.size()];
        edges_.push_back({a.Lon, a.Lat, b.Lon, b.Lat, p});
      }
    };
    addRing(polygon.Outer);
    for (const OutlineRing& hole : polygon.Holes) addRing(hole);
  }
}

std::vector<const OutlineMask::Edge*> OutlineMask::EdgesNear(double north, double south) const {
  std::vector<const Edge*> near;
  for (const Edge& e : edges_)
    if (std::max(e.Y1, e.Y2) >= south && std::min(e.Y1, e.Y2) <= north) near.push_back(&e);
  return near;
}

std::vector<RowSpan> OutlineMask::KeptColumns(double y, const std::vector<const Edge*>& edges) const {
  // Where the row's centre line lies inside: between pairs of crossings of
  // each polygon's rings (its holes among them), the polygons joined.
  std::vector<std::pair<std::size_t, double>> crossings;
  for (const Edge* e : edges)
    if ((e->Y1 <= y) != (e->Y2 <= y))
      crossings.emplace_back(e->Polygon, e->X1 + (y - e->Y1) * (e->X2 - e->X1) / (e->Y2 - e->Y1));
  std::sort(crossings.begin(), crossings.end());
  std::vector<std::pair<double, double>> inside;
  // Rings close, so each polygon crosses the line an even number of times
  // and its crossings pair up in order.
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
    inside.emplace_back(crossings[i].second, crossings[i + 1].second);

  const GridAxis& cols = Geometry().Cols;
  std::vector<RowSpan> kept;
  auto keep = [&](std::int64_t first, std::int64_t end) {
    if (first < end) kept.push_back({first, end - first});
  };
  if (rule_ == OutlineRule::CentreInside) {
    for (const auto& [a, b] : inside) keep(FirstNodeFrom(cols, a, false), FirstNodeFrom(cols, b, false));
  } else {
    // A cell lies partly inside when the outline crosses it or when its
    // centre line lies inside: every vertical line through the row's band
    // that meets no ring is wholly inside or wholly outside.
    const double top = y + cellHeight_ * (0.5 - kHair), bottom = y - cellHeight_ * (0.5 - kHair);
    for (const Edge* e : edges) {
      double lo = 0, hi = 1;
      if (e->Y1 == e->Y2) {
        if (!(bottom < e->Y1 && e->Y1 < top)) continue;
      } else {
        const double ta = (bottom - e->Y1) / (e->Y2 - e->Y1), tb = (top - e->Y1) / (e->Y2 - e->Y1);
        lo = std::max(lo, std::min(ta, tb));
        hi = std::min(hi, std::max(ta, tb));
        if (!(lo < hi)) continue;
      }
      const double xa = e->X1 + lo * (e->X2 - e->X1), xb = e->X1 + hi * (e->X2 - e->X1);
      inside.emplace_back(std::min(xa, xb), std::max(xa, xb));
    }
    const double half = cellWidth_ * (0.5 - kHair);
    for (const auto& [a, b] : inside) keep(FirstNodeFrom(cols, a - half, true), FirstNodeFrom(cols, b + half, false));
  }

  std::sort(kept.begin(), kept.end(), [](const RowSpan& a, const RowSpan& b) { return a.First < b.First; });
  std::vector<RowSpan> merged;
  for (const RowSpan& s : kept) {
    if (!merged.empty() && s.First <= merged.back().First + merged.back().Count)
      merged.back().Count = std::max(merged.back().Count, s.First + s.Count - merged.back().First);
    else
      merged.push_back(s);
  }
  return merged;
}

std::vector<RowSpan> OutlineMask::KeptColumns(std::int64_t row) const {
  const double y = Geometry().Rows.At(row);
  return KeptColumns(y, EdgesNear(y + cellHeight_, y - cellHeight_));
}

void OutlineMask::Read(RowSpan rows, HeightBlock& out) {
  Input().Read(rows, out);
  if (rows.Count <= 0) return;
  const GridAxis& axis = Geometry().Rows;
  const double a = axis.At(rows.First), b = axis.At(rows.First + rows.Count - 1);
  const std::vector<const Edge*> near = EdgesNear(std::max(a, b) + cellHeight_, std::min(a, b) - cellHeight_);
  const std::int64_t cols = out.Cols();
  for (std::int64_t q = 0; q < rows.Count; ++q) {
    const std::vector<RowSpan> kept = KeptColumns(axis.At(rows.First + q), near);
    auto blank = [&](std::int64_t from, std::int64_t to) {
      if (from >= to) return;
      if (out.Type() == HeightType::Int16)
        std::fill(out.Int16Row(q) + from, out.Int16Row(q) + to, out.NoDataCode());
      else
        std::fill(out.Float32Row(q) + from, out.Float32Row(q) + to, std::numeric_limits<float>::quiet_NaN());
    };
    std::int64_t done = 0;
    for (const RowSpan& s : kept) {
      blank(done, std::min(s.First, cols));
      done = std::max(done, std::min(s.First + s.Count, cols));
    }
    blank(done, cols);
  }
}

StageMaker MaskToOutline(std::shared_ptr<const Outline> outline, OutlineRule rule) {
  return [outline = std::move(outline), rule](GridReader& input) -> std::unique_ptr<Stage> {
    return std::make_unique<OutlineMask>(input, outline, rule);
  };
}

}  // namespace orolith
