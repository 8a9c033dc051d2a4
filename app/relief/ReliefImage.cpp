/*
 * Turns a tile's heights into a shaded relief picture. Build takes the tile's big-endian 16-bit
 * samples, converts them to native order in place and finds the highest height. BuildOverview
 * instead takes a ready base grid of 16-bit samples or floats at a given base level. Either path
 * then builds a pyramid by averaging 2 x 2 blocks until a side falls under two. RenderRelief picks
 * the level that suits a view and shades it into an RgbImage, and SelectionParts and
 * DrawSelectionOutline map a window's sample offsets onto that same view.
 */
#include "app/relief/ReliefImage.h"

#include <algorithm>
#include <cmath>

#include "conversion/SelectionWindow.h"
#include "sources/TileSamples.h"
#include "app/relief/ReliefShading.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

using namespace relief_detail;

// A null flag means the work cannot be cancelled. A relaxed load is enough because only the flag's
// own value is read.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Integer division rounding toward minus infinity.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  // C++ division truncates toward zero, so one is taken off when there is a remainder and the
  // signs differ. For example, FloorDiv(-7, 2) divides to -3 and returns -4.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The mean of count values summing to sum, rounded half up.
std::int32_t RoundedMean(std::int32_t sum, std::int32_t count) { return FloorDiv(2 * sum + count, 2 * count); }

// The larger of highest and the row's highest sample that is not no-data.
std::int32_t HighestOfRow(const std::int16_t* row, std::int32_t cols, std::int16_t noData, std::int32_t highest) {
  for (std::int32_t k = 0; k < cols; ++k) {
    const std::int32_t s = row[k];
    // A no-data sample counts as INT16_MIN, so it never raises the result. A row holding only
    // no-data leaves highest unchanged.
    const std::int32_t candidate = s == noData ? INT16_MIN : s;
    highest = highest > candidate ? highest : candidate;
  }
  return highest;
}

}  // namespace

int RampLevel(int z, int highest) {
  // A highest below zero counts as zero, so n is at least one. The 64-bit types keep 255 * t from
  // overflowing.
  const std::int64_t n = std::int64_t{std::max(highest, 0)} + 1;
  const std::int64_t t = std::abs(std::int64_t{z});
  // Heights and depths both ramp by their distance from zero against the highest land. With
  // highest 999, n is 1000: z 500 gives 127, and z -2000 gives 510, which is cut to 255.
  return static_cast<int>(std::min<std::int64_t>(255 * t / n, 255));
}

Rgb ReliefColour(int z, int highest, double shade) {
  const std::size_t level = static_cast<std::size_t>(RampLevel(z, highest));
  // level runs from 0 to 255. Heights above zero take the land ramp; zero and below take the sea
  // ramp.
  return Shaded(z > 0 ? LandRamp()[level] : SeaRamp()[level], static_cast<float>(shade));
}

std::shared_ptr<const ReliefPyramid> ReliefPyramid::Build(const DemTileHeader& header,
                                                          std::shared_ptr<std::uint8_t> samples,
                                                          const std::atomic<bool>* cancel) {
  auto relief = std::make_shared<ReliefPyramid>();
  relief->header_ = header;
  // The samples' memory moves into the base level, which is converted in place. A cancel at either
  // step returns null.
  if (!relief->TakeSamples(std::move(samples), cancel) || !relief->BuildLevels<std::int16_t>(cancel)) return nullptr;
  return relief;
}

template <typename T>
std::shared_ptr<const ReliefPyramid> ReliefPyramid::Overview(const DemTileHeader& header, int baseLevel,
                                                             std::int32_t rows, std::int32_t cols,
                                                             std::shared_ptr<T[]> heights,
                                                             const std::atomic<bool>* cancel) {
  auto relief = std::make_shared<ReliefPyramid>();
  relief->header_ = header;
  relief->baseLevel_ = baseLevel;
  Level base;
  base.Cols = std::max<std::int32_t>(cols, 0);
  base.Rows = std::max<std::int32_t>(rows, 0);
  if constexpr (std::is_same_v<T, float>) {
    relief->type_ = HeightType::Float32;
    // Only the pointer that matches T is set. memory_ keeps the shared array alive for as long as
    // the level exists.
    base.floats_ = heights.get();
  } else {
    base.heights_ = heights.get();
  }
  base.memory_ = std::move(heights);
  relief->levels_.push_back(std::move(base));
  if (!relief->FindHighest<T>(cancel) || !relief->BuildLevels<T>(cancel)) return nullptr;
  return relief;
}

std::shared_ptr<const ReliefPyramid> ReliefPyramid::BuildOverview(const DemTileHeader& header, int baseLevel,
                                                                  std::int32_t rows, std::int32_t cols,
                                                                  std::shared_ptr<std::int16_t[]> samples,
                                                                  const std::atomic<bool>* cancel) {
  return Overview(header, baseLevel, rows, cols, std::move(samples), cancel);
}

std::shared_ptr<const ReliefPyramid> ReliefPyramid::BuildOverview(const DemTileHeader& header, int baseLevel,
                                                                  std::int32_t rows, std::int32_t cols,
                                                                  std::shared_ptr<float[]> heights,
                                                                  const std::atomic<bool>* cancel) {
  return Overview(header, baseLevel, rows, cols, std::move(heights), cancel);
}

bool ReliefPyramid::TakeSamples(std::shared_ptr<std::uint8_t> samples, const std::atomic<bool>* cancel) {
  Level base;
  base.Cols = std::max<std::int32_t>(header_.NumCol, 0);
  base.Rows = std::max<std::int32_t>(header_.NumRow, 0);
  // The byte buffer is read in place as NumRow x NumCol 16-bit samples.
  base.heights_ = reinterpret_cast<std::int16_t*>(samples.get());
  base.memory_ = std::move(samples);
  std::int32_t highest = INT16_MIN;
  for (std::int32_t r = 0; r < base.Rows; ++r) {
    if (Cancelled(cancel)) return false;
    std::int16_t* row = base.heights_ + static_cast<std::size_t>(r) * static_cast<std::size_t>(base.Cols);
    // Two plain loops over the row (in cache by the second) that the
    // compiler turns into vector code.
    for (std::int32_t k = 0; k < base.Cols; ++k) row[k] = LoadBigEndian<std::int16_t>(row + k);
    highest = HighestOfRow(row, base.Cols, header_.BrackCode, highest);
  }
  // A tile holding only no-data leaves highest at INT16_MIN, and SetHighest then gives a ramp
  // divisor of one.
  SetHighest(highest);
  levels_.clear();
  levels_.push_back(std::move(base));
  return true;
}

template <typename T>
bool ReliefPyramid::FindHighest(const std::atomic<bool>* cancel) {
  const Level& base = levels_.front();
  double highest = INT16_MIN;
  for (std::int32_t r = 0; r < base.Rows; ++r) {
    if (Cancelled(cancel)) return false;
    if constexpr (std::is_same_v<T, float>) {
      const float* row = base.FloatRow(r);
      float high = -std::numeric_limits<float>::infinity();
      // NaN marks a missing float height and is skipped. A row holding only NaN gives minus
      // infinity, which never raises highest.
      for (std::int32_t k = 0; k < base.Cols; ++k) high = std::isnan(row[k]) ? high : std::max(high, row[k]);
      highest = std::max<double>(highest, high);
    } else {
      // For 16-bit heights, highest only ever holds whole values from HighestOfRow, so the cast
      // loses nothing.
      highest = HighestOfRow(base.Row(r), base.Cols, header_.BrackCode, static_cast<std::int32_t>(highest));
    }
  }
  SetHighest(highest);
  return true;
}

void ReliefPyramid::SetHighest(double highest) {
  highest_ = highest;
  // This is the same divisor as RampLevel's n, kept as a double so float heights can use it.
  rampDivisor_ = std::max(highest, 0.0) + 1;
  if (type_ != HeightType::Int16) return;
  rampLevels_.resize(65536);
  // Each 16-bit height gets its ramp level once, stored at the index its bits give as uint16; for
  // example, -1 is stored at 65535. Float pyramids skip this table.
  for (int z = INT16_MIN; z <= INT16_MAX; ++z)
    rampLevels_[static_cast<std::uint16_t>(z)] =
        static_cast<std::uint8_t>(RampLevel(z, static_cast<std::int32_t>(highest)));
}

namespace {

// The mean of a block of 2 x 2 floats: of those that hold a height where two
// or more do, else NaN.
float BlockMean(float a, float b, float c, float d) {
  float sum = 0;
  int count = 0;
  for (const float z : {a, b, c, d})
    if (!std::isnan(z)) {
      sum += z;
      ++count;
    }
  // A single height among three missing ones is not carried into the coarser level: fewer than two
  // heights give NaN.
  return count >= 2 ? sum / static_cast<float>(count) : std::numeric_limits<float>::quiet_NaN();
}

// The same for 16-bit samples with code noData: rounded half up, and moved
// off the code by one metre where it lands on it.
std::int16_t BlockMean(std::int16_t s0, std::int16_t s1, std::int16_t s2, std::int16_t s3, std::int16_t noData) {
  // This is the value one metre off the code, on whichever side stays in range.
  const std::int16_t besideNoData = noData < INT16_MAX ? noData + 1 : noData - 1;
  const std::int32_t sum4 = s0 + s1 + s2 + s3;
  // An arithmetic shift floors, so adding 2 before dividing by 4 rounds halves up: a sum of 6
  // gives 2, and -6 gives -1.
  std::int16_t v = static_cast<std::int16_t>((sum4 + 2) >> 2);  // the mean, rounded half up
  if (s0 == noData || s1 == noData || s2 == noData || s3 == noData) {
    // Rare but for coasts and the borders of holes.
    std::int32_t sum = 0, count = 0;
    for (std::int16_t h : {s0, s1, s2, s3}) {
      const bool data = h != noData;
      sum += data ? h : 0;
      count += data;
    }
    // Holes are left out, and RoundedMean rounds the rest half up: 5 over 2 gives 3, and -5 over 2
    // gives -2. With fewer than two heights, the block stays a hole.
    v = count >= 2 ? static_cast<std::int16_t>(RoundedMean(sum, count)) : noData;
    // A real mean that equals the code would read as a hole, so it is moved one step off. With
    // code -100, a mean of -100 becomes -99.
    if (count >= 2 && v == noData) v = besideNoData;
  } else if (v == noData) {
    v = besideNoData;
  }
  return v;
}

}  // namespace

template <typename T>
bool ReliefPyramid::BuildLevels(const std::atomic<bool>* cancel) {
  const std::int16_t noData = header_.BrackCode;
  // Each pass halves both sides and drops an odd last row or column. For example, 5 x 3 gives 2 x
  // 1, and the loop stops there because a side is under two.
  while (levels_.back().Cols >= 2 && levels_.back().Rows >= 2) {
    // fine refers into levels_. The push_back that may reallocate the vector comes only after the
    // coarse level is complete.
    const Level& fine = levels_.back();
    Level coarse;
    coarse.Cols = fine.Cols / 2;
    coarse.Rows = fine.Rows / 2;
    // A shared_ptr<T[]> frees its array with delete[]. coarse.memory_ holds this array for the
    // level's life.
    std::shared_ptr<T[]> memory(new T[coarse.Size()]);
    T* heights = memory.get();
    if constexpr (std::is_same_v<T, float>)
      coarse.floats_ = heights;
    else
      coarse.heights_ = heights;
    coarse.memory_ = std::move(memory);
    for (std::int32_t i = 0; i < coarse.Rows; ++i) {
      if (Cancelled(cancel)) return false;
      // Coarse row i is built from fine rows 2i and 2i+1, and each output column j from their
      // columns 2j and 2j+1.
      const T* a = fine.RowOf<T>(2 * i);
      const T* b = fine.RowOf<T>(2 * i + 1);
      T* out = heights + static_cast<std::size_t>(i) * static_cast<std::size_t>(coarse.Cols);
      for (std::int32_t j = 0; j < coarse.Cols; ++j) {
        if constexpr (std::is_same_v<T, float>)
          out[j] = BlockMean(a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1]);
        else
          out[j] = BlockMean(a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1], noData);
      }
    }
    levels_.push_back(std::move(coarse));
  }
  return true;
}

std::size_t ReliefPyramid::PyramidBytes() const {
  std::size_t bytes = 0;
  const std::size_t size = type_ == HeightType::Int16 ? sizeof(std::int16_t) : sizeof(float);
  // Level 0 is left out, so only the memory the pyramid added on top of its base samples is
  // counted.
  for (std::size_t l = 1; l < levels_.size(); ++l) bytes += levels_[l].Size() * size;
  return bytes;
}

std::shared_ptr<const ReliefPyramid> LoadReliefPyramid(const DemTileHeader& header, const std::string& samplePath,
                                                       const std::atomic<bool>* cancel) {
  TileSampleStore store;
  // A failure to open throws, while Build keeps its null result for a cancelled build.
  if (!store.OpenTileSamples(samplePath)) throw Error(kCannotOpenFile);
  RequireWholeTile(store, header.NumRow, header.NumCol);
  // Nothing was written through the descriptor: a failure to close it
  // loses nothing, and the preview has no one to tell.
  std::vector<std::string> closeFailures;
  std::shared_ptr<std::uint8_t> samples = store.ReleaseData(closeFailures);
  return ReliefPyramid::Build(header, std::move(samples), cancel);
}

ReliefView WholeTileView(const DemTileHeader& header, int longerSide) {
  ReliefView view;
  // Sides below one count as one, so the scale never divides by zero.
  const std::int32_t cols = std::max<std::int32_t>(header.NumCol, 1);
  const std::int32_t rows = std::max<std::int32_t>(header.NumRow, 1);
  const double scale = static_cast<double>(longerSide) / std::max(cols, rows);
  // The longer side gets longerSide exactly, and the other side is scaled, rounded and kept at one
  // pixel or more. For example, 3601 x 1801 samples at 800 give 800 x 400.
  view.Width = cols >= rows ? longerSide : std::max(1, static_cast<int>(std::lround(cols * scale)));
  view.Height = rows >= cols ? longerSide : std::max(1, static_cast<int>(std::lround(rows * scale)));
  view.ScaleX = static_cast<double>(view.Width) / cols;
  view.ScaleY = static_cast<double>(view.Height) / rows;
  return view;
}

void RgbImage::Resize(int width, int height) {
  Width = std::max(width, 0);
  Height = std::max(height, 0);
  Pixels.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
}

int LevelForView(const ReliefPyramid& relief, const ReliefView& view) {
  // This is the samples per pixel along the axis that has fewer of them.
  const double samplesPerPixel = std::min(1.0 / view.ScaleX, 1.0 / view.ScaleY);
  const int base = relief.BaseLevel();
  // Levels are counted from the pyramid's base level, so the base is taken off and the result is
  // kept at level 0 or above.
  return std::max(LevelForSpacing(samplesPerPixel, base + relief.LevelCount() - 1) - base, 0);
}

void RenderRelief(const ReliefPyramid& relief, const ReliefView& view, Rgb background, RgbImage& out) {
  out.Resize(view.Width, view.Height);
  // An empty pyramid or a zero-sized view gives only the background.
  if (relief.LevelCount() == 0 || out.Pixels.empty()) {
    std::fill(out.Pixels.begin(), out.Pixels.end(), background);
    return;
  }
  const int level = LevelForView(relief, view);
  // spacing is the level counted from the full tile. It is what SampleIndices and the shader take,
  // together with the tile's size.
  const int spacing = relief.BaseLevel() + level;
  const ReliefPyramid::Level& lv = relief.LevelAt(level);
  const DemTileHeader& h = relief.Header();
  const std::vector<std::int32_t> cols = SampleIndices(out.Width, view.OriginX, view.ScaleX, h.NumCol, spacing, lv.Cols);
  const std::vector<std::int32_t> rows = SampleIndices(out.Height, view.OriginY, view.ScaleY, h.NumRow, spacing, lv.Rows);
  auto draw = [&](auto sample) {
    using T = decltype(sample);
    const LevelShader<T> shader(relief, spacing, lv.Cols);
    DrawLevel(
        rows, cols, shader,
        [&](std::int32_t i) {
          // Each row comes with its neighbours above and below, and edge rows repeat themselves,
          // so the shader always gets three rows.
          return typename LevelShader<T>::Rows{lv.RowOf<T>(std::max(i - 1, 0)), lv.RowOf<T>(i),
                                               lv.RowOf<T>(std::min(i + 1, lv.Rows - 1))};
        },
        background, out);
  };
  // The height type decides which of the level's pointers holds data, so it picks the template T.
  if (relief.Type() == HeightType::Float32)
    draw(float{});
  else
    draw(std::int16_t{});
}

Edges<double> EdgeOffsetsOf(const DemTileHeader& h, const Edges<float>& e) {
  auto offset = [](long double difference, double step) {
    // Long double keeps the difference between corner and edge from losing digits before it is
    // divided by the step.
    return static_cast<double>(NearWhole(difference / step));
  };
  // North and south count rows down from the corner's latitude; west and east count columns east
  // from its longitude. For example, corner 46, north edge 45.5 and step 0.25 give a north offset
  // of 2.
  return {offset(static_cast<long double>(h.UpperLeftLat) - e.North, h.StepLat),
          offset(static_cast<long double>(h.UpperLeftLat) - e.South, h.StepLat),
          offset(static_cast<long double>(e.West) - h.UpperLeftLon, h.StepLon),
          offset(static_cast<long double>(e.East) - h.UpperLeftLon, h.StepLon)};
}

std::vector<SelectionPart> SelectionParts(const Edges<double>& edges, std::int64_t boxCols, std::int64_t turnCols) {
  // Edges computed from whole samples may miss a boundary by a hair.
  constexpr double kHair = 1e-6;
  Edges<double> e = edges;
  const double box = static_cast<double>(boxCols), turn = static_cast<double>(turnCols);
  // Without a positive turnCols, or with an infinite edge, the window stays a single part.
  if (turnCols <= 0 || !std::isfinite(e.West) || !std::isfinite(e.East)) return {{e}};
  // A window that starts at or past the box's east edge is moved back by one whole turn.
  if (e.West >= box - kHair) {
    e.West -= turn;
    e.East -= turn;
  }
  if (e.East <= box + kHair) return {{e}};
  // The west part keeps the window's start and ends open at the box edge. The east part is the
  // remainder moved back one turn and is open on its west side. For example, box 1000, turn 3600
  // and edges 900 to 1200 give parts 900 to 1000 and -2600 to -2400.
  SelectionPart west{e, false, true}, east{e, true, false};
  west.Offsets.East = box;
  east.Offsets.West = box - turn;
  east.Offsets.East = e.East - turn;
  return {west, east};
}

void DrawSelectionOutline(RgbImage& image, const ReliefView& view, const Edges<double>& edges) {
  DrawSelectionOutline(image, view, SelectionPart{edges});
}

void DrawSelectionOutline(RgbImage& image, const ReliefView& view, const SelectionPart& part) {
  if (image.Width <= 0 || image.Height <= 0) return;
  const Edges<double>& edges = part.Offsets;
  // Positions computed from whole samples may miss a pixel boundary by a hair.
  constexpr double kHair = 1e-6;
  struct Line {
    bool drawn;
    int pixel;
  };
  auto place = [](double position, int size, bool leading) {
    // A line is drawn only when it lies on the image, allowing a margin of kHair.
    Line line{std::isfinite(position) && position >= -kHair && position <= size + kHair, 0};
    // Infinite or NaN positions are pinned to the far or near edge, so the other lines can still
    // reach that edge.
    if (!std::isfinite(position)) position = position > 0 ? size : 0;
    // A leading edge takes the pixel its position falls in, and a trailing edge takes the last
    // pixel before its position. For example, a position of 10.0 gives pixel 10 for west or north
    // and pixel 9 for east or south.
    const double p = leading ? std::floor(position + kHair) : std::ceil(position - kHair) - 1;
    // The clamped pixel still bounds the other lines, even where this line itself is not drawn.
    line.pixel = static_cast<int>(std::clamp(p, 0.0, static_cast<double>(size - 1)));
    return line;
  };
  Line west = place(view.OriginX + edges.West * view.ScaleX, image.Width, true);
  Line east = place(view.OriginX + edges.East * view.ScaleX, image.Width, false);
  const Line north = place(view.OriginY + edges.North * view.ScaleY, image.Height, true);
  const Line south = place(view.OriginY + edges.South * view.ScaleY, image.Height, false);
  // An open side lies where the window continues in its other part, so it is not drawn.
  west.drawn = west.drawn && !part.WestOpen;
  east.drawn = east.drawn && !part.EastOpen;
  // Taking min and max lets the outline come out right whichever way round the edges map.
  const int left = std::min(west.pixel, east.pixel), right = std::max(west.pixel, east.pixel);
  const int top = std::min(north.pixel, south.pixel), bottom = std::max(north.pixel, south.pixel);
  // North and south lines run across the whole span between the west and east pixels.
  for (const Line& l : {north, south})
    if (l.drawn)
      for (int x = left; x <= right; ++x) image.At(x, l.pixel) = kSelectionColour;
  for (const Line& l : {west, east})
    if (l.drawn)
      for (int y = top; y <= bottom; ++y) image.At(l.pixel, y) = kSelectionColour;
}

}  // namespace orolith
