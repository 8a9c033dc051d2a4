// A conversion: a source (the loaded tile set; a single tile is a set of
// one), the window cut from it, the stages its grid passes through and the
// sink that writes it. Front ends build a request and a sink and run it
// here; nothing is shown: they tell the user with the outcome's texts.
//
//   TextSink sink(path);
//   ConversionOutcome o = RunConversion({source, edges, TextSteps{1, 1}}, sink, bar, stop);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/ConversionProgress.h"
#include "conversion/Grid.h"
#include "conversion/Sink.h"
#include "conversion/Window.h"
#include "sources/TileSet.h"
#include "sources/TileSetReader.h"

namespace orolith {

enum class ConversionResult { Written, Failed, Stopped };

// How a run ended, and what the user is to be told, in order.
struct ConversionOutcome {
  ConversionResult Result = ConversionResult::Failed;
  std::vector<std::string> Errors;
  std::int64_t Records = 0;  // lines the text conversion wrote
};

// The text conversion thins its window out: RowStep rows are passed over,
// then one is taken, then RowStep again, starting from the window's first
// row; the columns likewise. A step of 0 takes every row or column; a
// negative ColStep takes no column, a negative RowStep no row.
struct TextSteps {
  std::int32_t RowStep = 1;
  std::int32_t ColStep = 1;
};

// A stage built on the grid before it.
using StageMaker = std::function<std::unique_ptr<Stage>(GridReader& input)>;

struct ConversionRequest {
  std::shared_ptr<const TileSet> Source;
  Edges<float> Degrees;
  // The text's rule when set (every selected row and column, thinned out);
  // else the grids' (all but the window's last row and column, no more than
  // kMaxGridSide of either).
  std::optional<TextSteps> Steps;
  std::vector<StageMaker> Stages;
};

// A Surfer 6 grid's header counts its rows and columns in 16 bits, signed
// by some readers: no grid is made wider or higher than this.
inline constexpr std::int64_t kMaxGridSide = 32767;

// What a conversion reads, fixed before it starts.
struct ConversionPlan {
  std::shared_ptr<const TileSet> Source;
  Window Cut;
  // The source's nodes it takes, on the box's lattice.
  GridGeometry Grid;
  // The box samples whose tiles are opened before anything is written.
  SampleBlock OpenArea;
  // The bar's maximum, and where it stands once so many rows are written.
  int ProgressMaximum = 0;
  ConversionProgress::Scale ProgressScale;
  // The text's steps, for a plan of the text.
  std::optional<TextSteps> Steps;
};

// The plan of request (its stages aside). Text: rows FirstRow + RowStep,
// then every RowStep + 1, up to LastRow held to the box (columns likewise;
// round the globe at most one turn); a window inverted by RowStep rows or
// more is refused (the bar's range would be negative). Grids: rows
// FirstRow .. LastRow - 1 and columns FirstCol .. LastCol - 1, held to
// one past the box; refused with RangeCheckError when inverted, with an
// Error when the window lies beyond the box or is more than kMaxGridSide
// rows high or columns wide. The selection arithmetic's errors pass.
ConversionPlan PlanConversion(const ConversionRequest& request);
// The same for a window already worked out, steps as a request's.
ConversionPlan PlanConversion(std::shared_ptr<const TileSet> source, const Window& cut,
                              const std::optional<TextSteps>& steps);

// The plan's nodes read from its source through reader (opened by the
// caller), as the first grid of the pipeline.
class SourceGrid : public GridReader {
 public:
  SourceGrid(const ConversionPlan& plan, TileSetReader& reader) : geometry_(plan.Grid), reader_(reader) {}
  const GridGeometry& Geometry() const override { return geometry_; }
  void Read(RowSpan rows, HeightBlock& out) override;

 private:
  GridGeometry geometry_;
  TileSetReader& reader_;
};

// Runs request into sink, in this order: a single tile's samples opened
// ("Can not open file" when they cannot be), the plan made, the tiles under
// the window opened (for a tile of a set that cannot be, why, naming its
// file), the stages built, the sink's output written; the samples closed
// on every way out, a failure to close reported ("No Closing"). progress
// (may be null) shows the rows written and is hidden at the end; stop set
// ends the run Stopped, leaving no output. Every failure ends the run
// Failed with its message; the text's failures to release its samples are
// told before the failure that ended it, the grids' after it.
ConversionOutcome RunConversion(const ConversionRequest& request, Sink& sink, ProgressBar* progress,
                                const std::atomic<bool>& stop);
// The same from a plan made before (no single tile opened first).
ConversionOutcome RunConversion(const ConversionPlan& plan, const std::vector<StageMaker>& stages, Sink& sink,
                                ProgressBar* progress, const std::atomic<bool>& stop);

}  // namespace orolith
