#include "conversion/Conversion.h"

#include <algorithm>
#include <exception>

#include "platform/Checked.h"

namespace orolith {

namespace {

// The first taken index of a counter that passes over step indices and then
// takes one, starting at first, moved up to lowest on the same rhythm; the
// stride through stride. A negative step takes nothing.
bool FirstTaken(std::int64_t first, std::int64_t step, std::int64_t lowest, std::int64_t& start,
                std::int64_t& stride) {
  if (step < 0) return false;
  stride = step + 1;
  start = first + step;
  if (start < lowest) start += (lowest - start + stride - 1) / stride * stride;
  return true;
}

// Nodes start, start + stride, ... up to last.
std::int64_t TakenCount(bool any, std::int64_t start, std::int64_t stride, std::int64_t last) {
  return any && start <= last ? (last - start) / stride + 1 : 0;
}

GridGeometry LatticeGrid(const TileSet& source, const Edges<float>& edges) {
  const DemTileHeader& h = source.Box();
  GridGeometry g;
  g.Rows.Origin = h.UpperLeftLat;
  g.Rows.Step = -h.StepLat;
  g.Cols.Origin = h.UpperLeftLon;
  g.Cols.Step = h.StepLon;
  g.Type = source.Heights();
  g.NoData = source.NoDataValue();
  g.Window = edges;
  return g;
}

void PlanText(ConversionPlan& plan, const TextSteps& steps) {
  const TileSet& set = *plan.Source;
  const DemTileHeader& header = set.Box();
  const SelectionWindow& w = plan.Cut.Selection;
  const std::int64_t numRow = std::max<std::int64_t>(header.NumRow, 0);
  const std::int64_t numCol = std::max<std::int64_t>(header.NumCol, 0);
  const std::int64_t firstRow = w.FirstRow;
  const std::int64_t lastRow = std::min(w.LastRow, numRow);
  const std::int64_t firstCol = w.FirstCol;
  // Round the globe the columns go on, but never more than once.
  const std::int64_t lastCol =
      set.Wraps() ? std::min(w.LastCol, firstCol + set.TurnCols() - 1) : std::min(w.LastCol, numCol);
  plan.OpenArea = {firstRow - 1, firstCol - 1, lastRow - firstRow + 1, lastCol - firstCol + 1};

  // The bar counts the rows by RowStep (every row with a step of 0); a
  // window inverted by a mark or more is refused.
  using namespace checked;
  const std::int32_t rowsPerMark = steps.RowStep == 0 ? 1 : steps.RowStep;
  const std::int32_t range = Div<std::int32_t>(Range<std::int32_t>(w.LastRow - w.FirstRow), rowsPerMark);
  if (range < 0)
    throw Error("Rows " + std::to_string(w.FirstRow) + " to " + std::to_string(w.LastRow) + " with row step " +
                std::to_string(steps.RowStep) + " give a negative progress range (" + std::to_string(range) + ")");
  plan.ProgressMaximum =
      std::max<std::int32_t>(Div<std::int32_t>(Range<std::int32_t>(lastRow - firstRow), rowsPerMark), 0);

  GridAxis& rows = plan.Grid.Rows;
  GridAxis& cols = plan.Grid.Cols;
  const bool anyRow = FirstTaken(firstRow, steps.RowStep, 1, rows.First, rows.Stride);
  rows.Count = TakenCount(anyRow, rows.First, rows.Stride, lastRow);
  const bool anyCol = FirstTaken(firstCol, steps.ColStep, 1, cols.First, cols.Stride);
  cols.Count = TakenCount(anyCol, cols.First, cols.Stride, lastCol);
  // After the row of box row r the bar stands at (r - FirstRow) div RowStep.
  const std::int64_t r0 = rows.First, stride = rows.Stride;
  plan.ProgressScale = [r0, stride, firstRow, rowsPerMark](std::int64_t done) {
    return static_cast<int>((r0 + (done - 1) * stride - firstRow) / rowsPerMark);
  };
}

void PlanGrid(ConversionPlan& plan) {
  const TileSet& set = *plan.Source;
  const DemTileHeader& header = set.Box();
  SelectionWindow w = plan.Cut.Selection;
  // An inverted window is a range error, before anything is clamped.
  if (w.LastCol < w.FirstCol || w.LastRow < w.FirstRow) throw RangeCheckError();
  // Only samples that exist are read: the last index is at most one past the
  // box, or round the globe one turn past the first.
  const std::int64_t numRow = header.NumRow, numCol = header.NumCol;
  if (w.FirstRow > numRow || (!set.Wraps() && w.FirstCol > numCol))
    throw Error("The selected window lies beyond the tile: it holds no sample");
  w.LastRow = std::min(w.LastRow, numRow + 1);
  w.LastCol = std::min(w.LastCol, set.Wraps() ? w.FirstCol + set.TurnCols() : numCol + 1);
  const std::int64_t cols = w.LastCol - w.FirstCol, rows = w.LastRow - w.FirstRow;
  if (cols > kMaxGridSide || rows > kMaxGridSide)
    throw Error("A grid holds at most " + std::to_string(kMaxGridSide) + " columns and " +
                std::to_string(kMaxGridSide) + " rows: the selected window has " + std::to_string(cols) +
                " columns and " + std::to_string(rows) + " rows");
  plan.Grid.Rows.First = w.FirstRow;
  plan.Grid.Rows.Count = rows;
  plan.Grid.Cols.First = w.FirstCol;
  plan.Grid.Cols.Count = cols;
  plan.OpenArea = {w.FirstRow - 1, w.FirstCol - 1, rows, cols};
  plan.ProgressMaximum = static_cast<int>(rows);
}

}  // namespace

ConversionPlan PlanConversion(std::shared_ptr<const TileSet> source, const Window& cut,
                              const std::optional<TextSteps>& steps) {
  ConversionPlan plan;
  plan.Source = std::move(source);
  plan.Cut = cut;
  plan.Grid = LatticeGrid(*plan.Source, cut.Degrees);
  plan.Steps = steps;
  if (steps)
    PlanText(plan, *steps);
  else
    PlanGrid(plan);
  return plan;
}

ConversionPlan PlanConversion(const ConversionRequest& request) {
  return PlanConversion(request.Source, WindowOf(*request.Source, request.Degrees), request.Steps);
}

void SourceGrid::Read(RowSpan rows, HeightBlock& out) {
  const GridAxis& r = geometry_.Rows;
  const GridAxis& c = geometry_.Cols;
  reader_.Read({r.First - 1 + rows.First * r.Stride, c.First - 1, rows.Count, c.Count, r.Stride, c.Stride}, out);
}

namespace {

// The run of a plan that makePlan makes, the source opened first when
// openBeforePlan says.
ConversionOutcome Run(const std::shared_ptr<const TileSet>& source, bool text, bool openBeforePlan,
                      const std::function<ConversionPlan()>& makePlan, const std::vector<StageMaker>& stageMakers,
                      Sink& sink, ProgressBar* bar, const std::atomic<bool>& stop) {
  ConversionOutcome outcome;
  std::optional<std::string> failure;
  TileSetReader reader(source);
  {
    ConversionProgress progress(bar, stop);
    try {
      // A single tile's samples that cannot be had say so before the window
      // is looked at, as they always did (no area opens a tile of a set).
      if (openBeforePlan && !reader.Open({})) throw SamplesNotLoaded(reader.OpenFailure());
      const ConversionPlan plan = makePlan();
      if (!reader.Open(plan.OpenArea)) throw SamplesNotLoaded(reader.OpenFailure());
      SourceGrid grid(plan, reader);
      std::vector<std::unique_ptr<Stage>> stages;
      GridReader* last = &grid;
      for (const StageMaker& make : stageMakers) {
        stages.push_back(make(*last));
        last = stages.back().get();
      }
      // A stage's grid has rows of its own: the bar counts those.
      if (stages.empty())
        progress.Show(plan.ProgressMaximum, plan.ProgressScale);
      else
        progress.Show(static_cast<int>(std::min<std::int64_t>(last->Geometry().RowCount(), INT32_MAX)));
      sink.Write(*last, progress);
      outcome.Result = ConversionResult::Written;
      outcome.Records = sink.Records();
    } catch (const ConversionStopped&) {
      outcome.Result = ConversionResult::Stopped;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  const std::vector<std::string> released = reader.Close();
  // The text releases its samples before its failure is told; the grids
  // tell it first.
  if (failure && !text) outcome.Errors.push_back(*failure);
  outcome.Errors.insert(outcome.Errors.end(), released.begin(), released.end());
  if (failure && text) outcome.Errors.push_back(*failure);
  return outcome;
}

}  // namespace

ConversionOutcome RunConversion(const ConversionRequest& request, Sink& sink, ProgressBar* progress,
                                const std::atomic<bool>& stop) {
  return Run(request.Source, request.Steps.has_value(), true, [&] { return PlanConversion(request); },
             request.Stages, sink, progress, stop);
}

ConversionOutcome RunConversion(const ConversionPlan& plan, const std::vector<StageMaker>& stages, Sink& sink,
                                ProgressBar* progress, const std::atomic<bool>& stop) {
  return Run(plan.Source, plan.Steps.has_value(), false, [&] { return plan; }, stages, sink, progress, stop);
}

}  // namespace orolith
