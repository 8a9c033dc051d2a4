#include "app/relief/ReliefImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/SelectionWindow.h"
#include "app/TileSamples.h"
#include "platform/ByteOrder.h"
#include "platform/Errors.h"

namespace orolith {

namespace {

// Colour stops of the ramps, from level 0 to level 255. Every land stop keeps
// red at least 16 above blue and every sea stop blue far above red, so that
// shading never turns a colour into a neutral grey.
struct Stop {
  double at;
  int r, g, b;
};
constexpr Stop kLandStops[] = {
    {0.00, 112, 160, 96},  {0.20, 160, 184, 112}, {0.40, 208, 200, 136},
    {0.60, 196, 156, 104}, {0.80, 164, 128, 100}, {1.00, 240, 234, 222},
};
constexpr Stop kSeaStops[] = {{0.00, 120, 164, 210}, {1.00, 36, 72, 140}};

constexpr double kMinShade = 0.35;
constexpr double kMaxShade = 1.3;

struct RampEntry {
  float r, g, b;
  float maxShade;  // keeps the brightest channel at kReliefMaxChannel
};
using Ramp = std::array<RampEntry, 256>;

template <std::size_t N>
Ramp MakeRamp(const Stop (&stops)[N]) {
  Ramp ramp{};
  for (int level = 0; level < 256; ++level) {
    const double t = level / 255.0;
    std::size_t s = 0;
    while (s + 2 < N && t > stops[s + 1].at) ++s;
    const Stop& a = stops[s];
    const Stop& b = stops[s + 1];
    const double w = (t - a.at) / (b.at - a.at);
    RampEntry& e = ramp[static_cast<std::size_t>(level)];
    e.r = static_cast<float>(a.r + (b.r - a.r) * w);
    e.g = static_cast<float>(a.g + (b.g - a.g) * w);
    e.b = static_cast<float>(a.b + (b.b - a.b) * w);
    e.maxShade = std::min(static_cast<float>(kMaxShade),
                          static_cast<float>(kReliefMaxChannel) / std::max({e.r, e.g, e.b}));
  }
  return ramp;
}

const Ramp& LandRamp() {
  static const Ramp ramp = MakeRamp(kLandStops);
  return ramp;
}
const Ramp& SeaRamp() {
  static const Ramp ramp = MakeRamp(kSeaStops);
  return ramp;
}

inline Rgb Shaded(const RampEntry& e, float shade) {
  shade = std::clamp(shade, static_cast<float>(kMinShade), e.maxShade);
  const int r = static_cast<int>(e.r * shade + 0.5f);
  const int g = static_cast<int>(e.g * shade + 0.5f);
  const int b = static_cast<int>(e.b * shade + 0.5f);
  return MakeRgb(r, g, b);
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// Integer division rounding toward minus infinity.
std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The mean of count values summing to sum, rounded half up.
std::int32_t RoundedMean(std::int32_t sum, std::int32_t count) { return FloorDiv(2 * sum + count, 2 * count); }

// Shades the samples of one pyramid level: the light comes from the north-west,
// 45 degrees above the horizon, onto slopes exaggerated kExaggeration times.
class LevelShader {
 public:
  LevelShader(const ReliefPyramid& relief, int level)
      : relief_(relief), lv_(relief.LevelAt(level)), noData_(relief.Header().BrackCode) {
    constexpr double kExaggeration = 3.0;
    constexpr double kMetresPerDegree = 111320.0;
    const DemTileHeader& h = relief.Header();
    const double centreLat = h.UpperLeftLat - h.StepLat * h.NumRow / 2.0;
    const double coslat = std::max(0.05, std::cos(centreLat * std::numbers::pi / 180.0));
    const double spacing = static_cast<double>(std::int64_t{1} << level);
    const double dx = std::fabs(h.StepLon) * spacing * kMetresPerDegree * coslat;
    const double dy = std::fabs(h.StepLat) * spacing * kMetresPerDegree;
    // A tile without usable steps is drawn unshaded.
    if (std::isfinite(dx) && std::isfinite(dy) && dx > 0 && dy > 0) {
      eastScale_ = static_cast<float>(kExaggeration / (2 * dx));
      northScale_ = static_cast<float>(kExaggeration / (2 * dy));
    }
  }

  // The rows above and below row i (the row itself at the level's edges).
  struct Rows {
    const std::int16_t* north;
    const std::int16_t* here;
    const std::int16_t* south;
  };
  Rows RowsAround(std::int32_t i) const {
    return {lv_.Row(std::max(i - 1, 0)), lv_.Row(i), lv_.Row(std::min(i + 1, lv_.Rows - 1))};
  }

  Rgb Colour(const Rows& rows, std::int32_t j) const {
    const std::int16_t z = rows.here[j];
    if (z == noData_) return kNoDataGrey;
    // A neighbour without data (or beyond the edge) counts as level with z.
    auto or_z = [&](std::int16_t n) { return n == noData_ ? z : n; };
    const std::int32_t west = or_z(rows.here[std::max(j - 1, 0)]);
    const std::int32_t east = or_z(rows.here[std::min(j + 1, lv_.Cols - 1)]);
    const std::int32_t north = or_z(rows.north[j]);
    const std::int32_t south = or_z(rows.south[j]);
    const float p = static_cast<float>(east - west) * eastScale_;
    const float q = static_cast<float>(north - south) * northScale_;
    // Lit by (-cos 45 sin 45, cos 45 cos 45, sin 45), relative to flat ground.
    const float shade = (0.70710678f * (p - q) + 1.0f) / std::sqrt(1.0f + p * p + q * q);
    const std::size_t level = static_cast<std::size_t>(relief_.RampLevelOf(z));
    return Shaded(z > 0 ? LandRamp()[level] : SeaRamp()[level], shade);
  }

 private:
  const ReliefPyramid& relief_;
  const ReliefPyramid::Level& lv_;
  const std::int16_t noData_;
  float eastScale_ = 0;
  float northScale_ = 0;
};

// The sample index of every pixel centre along one axis at the given level;
// -1 off the tile.
std::vector<std::int32_t> SampleIndices(int pixels, double origin, double scale, std::int32_t samples, int level,
                                        std::int32_t levelSamples) {
  std::vector<std::int32_t> index(static_cast<std::size_t>(std::max(pixels, 0)), -1);
  for (int x = 0; x < pixels; ++x) {
    const double u = (x + 0.5 - origin) / scale;
    if (!(u >= 0 && u < samples)) continue;
    index[static_cast<std::size_t>(x)] = std::min(static_cast<std::int32_t>(u) >> level, levelSamples - 1);
  }
  return index;
}

}  // namespace

int RampLevel(int z, int highest) {
  const std::int64_t n = std::int64_t{std::max(highest, 0)} + 1;
  const std::int64_t t = std::abs(std::int64_t{z});
  return static_cast<int>(std::min<std::int64_t>(255 * t / n, 255));
}

Rgb ReliefColour(int z, int highest, double shade) {
  const std::size_t level = static_cast<std::size_t>(RampLevel(z, highest));
  return Shaded(z > 0 ? LandRamp()[level] : SeaRamp()[level], static_cast<float>(shade));
}

std::shared_ptr<const ReliefPyramid> ReliefPyramid::Build(const DemTileHeader& header,
                                                          std::shared_ptr<std::uint8_t> samples,
                                                          const std::atomic<bool>* cancel) {
  auto relief = std::make_shared<ReliefPyramid>();
  relief->header_ = header;
  if (!relief->TakeSamples(std::move(samples), cancel) || !relief->BuildLevels(cancel)) return nullptr;
  return relief;
}

bool ReliefPyramid::TakeSamples(std::shared_ptr<std::uint8_t> samples, const std::atomic<bool>* cancel) {
  Level base;
  base.Cols = std::max<std::int32_t>(header_.NumCol, 0);
  base.Rows = std::max<std::int32_t>(header_.NumRow, 0);
  base.heights_ = reinterpret_cast<std::int16_t*>(samples.get());
  base.memory_ = std::move(samples);
  const std::int16_t noData = header_.BrackCode;
  std::int32_t highest = INT16_MIN;
  for (std::int32_t r = 0; r < base.Rows; ++r) {
    if (Cancelled(cancel)) return false;
    std::int16_t* row = base.heights_ + static_cast<std::size_t>(r) * static_cast<std::size_t>(base.Cols);
    // Two plain loops over the row (in cache by the second) that the
    // compiler turns into vector code.
    for (std::int32_t k = 0; k < base.Cols; ++k) row[k] = LoadBigEndian<std::int16_t>(row + k);
    for (std::int32_t k = 0; k < base.Cols; ++k) {
      const std::int32_t s = row[k];
      const std::int32_t candidate = s == noData ? INT16_MIN : s;
      highest = highest > candidate ? highest : candidate;
    }
  }
  highest_ = highest;
  rampLevels_.resize(65536);
  for (int z = INT16_MIN; z <= INT16_MAX; ++z)
    rampLevels_[static_cast<std::uint16_t>(z)] = static_cast<std::uint8_t>(RampLevel(z, highest));
  levels_.clear();
  levels_.push_back(std::move(base));
  return true;
}

bool ReliefPyramid::BuildLevels(const std::atomic<bool>* cancel) {
  const std::int16_t noData = header_.BrackCode;
  // A mean that lands on the no-data code is moved off it by one metre.
  const std::int16_t besideNoData = noData < INT16_MAX ? noData + 1 : noData - 1;
  while (levels_.back().Cols >= 2 && levels_.back().Rows >= 2) {
    const Level& fine = levels_.back();
    Level coarse;
    coarse.Cols = fine.Cols / 2;
    coarse.Rows = fine.Rows / 2;
    std::shared_ptr<std::int16_t[]> memory(new std::int16_t[coarse.Size()]);
    coarse.heights_ = memory.get();
    coarse.memory_ = std::move(memory);
    for (std::int32_t i = 0; i < coarse.Rows; ++i) {
      if (Cancelled(cancel)) return false;
      const std::int16_t* a = fine.Row(2 * i);
      const std::int16_t* b = fine.Row(2 * i + 1);
      std::int16_t* out = coarse.heights_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(coarse.Cols);
      for (std::int32_t j = 0; j < coarse.Cols; ++j) {
        const std::int16_t s[4] = {a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1]};
        const std::int32_t sum4 = s[0] + s[1] + s[2] + s[3];
        std::int16_t v = static_cast<std::int16_t>((sum4 + 2) >> 2);  // the mean, rounded half up
        if (s[0] == noData || s[1] == noData || s[2] == noData || s[3] == noData) {
          // Rare but for coasts and the borders of holes.
          std::int32_t sum = 0, count = 0;
          for (std::int16_t h : s) {
            const bool data = h != noData;
            sum += data ? h : 0;
            count += data;
          }
          v = count >= 2 ? static_cast<std::int16_t>(RoundedMean(sum, count)) : noData;
          if (count >= 2 && v == noData) v = besideNoData;
        } else if (v == noData) {
          v = besideNoData;
        }
        out[j] = v;
      }
    }
    levels_.push_back(std::move(coarse));
  }
  return true;
}

std::size_t ReliefPyramid::PyramidBytes() const {
  std::size_t bytes = 0;
  for (std::size_t l = 1; l < levels_.size(); ++l) bytes += levels_[l].Size() * sizeof(std::int16_t);
  return bytes;
}

std::shared_ptr<const ReliefPyramid> LoadReliefPyramid(const DemTileHeader& header, const std::string& samplePath,
                                                       const std::atomic<bool>* cancel) {
  TileSampleStore store;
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
  const std::int32_t cols = std::max<std::int32_t>(header.NumCol, 1);
  const std::int32_t rows = std::max<std::int32_t>(header.NumRow, 1);
  const double scale = static_cast<double>(longerSide) / std::max(cols, rows);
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
  const double samplesPerPixel = std::min(1.0 / view.ScaleX, 1.0 / view.ScaleY);
  int level = 0;
  while (level + 1 < relief.LevelCount() && static_cast<double>(std::int64_t{1} << (level + 1)) <= samplesPerPixel)
    ++level;
  return level;
}

void RenderRelief(const ReliefPyramid& relief, const ReliefView& view, Rgb background, RgbImage& out) {
  out.Resize(view.Width, view.Height);
  if (relief.LevelCount() == 0 || out.Pixels.empty()) {
    std::fill(out.Pixels.begin(), out.Pixels.end(), background);
    return;
  }
  const int level = LevelForView(relief, view);
  const ReliefPyramid::Level& lv = relief.LevelAt(level);
  const DemTileHeader& h = relief.Header();
  const std::vector<std::int32_t> cols = SampleIndices(out.Width, view.OriginX, view.ScaleX, h.NumCol, level, lv.Cols);
  const std::vector<std::int32_t> rows = SampleIndices(out.Height, view.OriginY, view.ScaleY, h.NumRow, level, lv.Rows);
  const LevelShader shader(relief, level);

  // Neighbouring pixels on the same sample repeat it instead of shading it again.
  std::int32_t previousRow = -2;
  for (int y = 0; y < out.Height; ++y) {
    Rgb* line = &out.At(0, y);
    const std::int32_t i = rows[static_cast<std::size_t>(y)];
    if (i == previousRow) {
      std::copy(line - out.Width, line, line);
      continue;
    }
    previousRow = i;
    if (i < 0) {
      std::fill(line, line + out.Width, background);
      continue;
    }
    const LevelShader::Rows around = shader.RowsAround(i);
    std::int32_t previousCol = -2;
    Rgb colour = background;
    for (int x = 0; x < out.Width; ++x) {
      const std::int32_t j = cols[static_cast<std::size_t>(x)];
      if (j != previousCol) {
        colour = j < 0 ? background : shader.Colour(around, j);
        previousCol = j;
      }
      line[x] = colour;
    }
  }
}

EdgeOffsets EdgeOffsetsOf(const DemTileHeader& h, const EdgeValues& e) {
  auto offset = [](long double difference, double step) {
    return static_cast<double>(NearWhole(difference / step));
  };
  return {offset(static_cast<long double>(h.UpperLeftLat) - e.seLat1, h.StepLat),
          offset(static_cast<long double>(h.UpperLeftLat) - e.seLat2, h.StepLat),
          offset(static_cast<long double>(e.seLon1) - h.UpperLeftLon, h.StepLon),
          offset(static_cast<long double>(e.seLon2) - h.UpperLeftLon, h.StepLon)};
}

float NorthSouthEdgeAt(const DemTileHeader& header, std::int32_t boundary) {
  return static_cast<float>(RowLatitude(header, std::int64_t{boundary} + 1));
}

float WestEastEdgeAt(const DemTileHeader& header, std::int32_t boundary) {
  return static_cast<float>(ColumnLongitude(header, std::int64_t{boundary} + 1));
}

void DrawSelectionOutline(RgbImage& image, const ReliefView& view, const EdgeOffsets& edges) {
  if (image.Width <= 0 || image.Height <= 0) return;
  // Positions computed from whole samples may miss a pixel boundary by a hair.
  constexpr double kHair = 1e-6;
  struct Line {
    bool drawn;
    int pixel;
  };
  auto place = [](double position, int size, bool leading) {
    Line line{std::isfinite(position) && position >= -kHair && position <= size + kHair, 0};
    if (!std::isfinite(position)) position = position > 0 ? size : 0;
    const double p = leading ? std::floor(position + kHair) : std::ceil(position - kHair) - 1;
    line.pixel = static_cast<int>(std::clamp(p, 0.0, static_cast<double>(size - 1)));
    return line;
  };
  const Line west = place(view.OriginX + edges.West * view.ScaleX, image.Width, true);
  const Line east = place(view.OriginX + edges.East * view.ScaleX, image.Width, false);
  const Line north = place(view.OriginY + edges.North * view.ScaleY, image.Height, true);
  const Line south = place(view.OriginY + edges.South * view.ScaleY, image.Height, false);
  const int left = std::min(west.pixel, east.pixel), right = std::max(west.pixel, east.pixel);
  const int top = std::min(north.pixel, south.pixel), bottom = std::max(north.pixel, south.pixel);
  for (const Line& l : {north, south})
    if (l.drawn)
      for (int x = left; x <= right; ++x) image.At(x, l.pixel) = kSelectionColour;
  for (const Line& l : {west, east})
    if (l.drawn)
      for (int y = top; y <= bottom; ++y) image.At(l.pixel, y) = kSelectionColour;
}

}  // namespace orolith
