// Inside the relief library: how the samples of one level become pixels.
// A tile's pyramid and a tile set's overview and chunks all draw through
// these, so the same samples give the same pixels whichever holds them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <type_traits>
#include <vector>

#include "app/relief/ReliefImage.h"

namespace orolith::relief_detail {

// Colour stops of the ramps, from level 0 to level 255. Every land stop keeps
// red at least 16 above blue and every sea stop blue far above red, so that
// shading never turns a colour into a neutral grey.
struct Stop {
  double at;
  int r, g, b;
};
inline constexpr Stop kLandStops[] = {
    {0.00, 112, 160, 96},  {0.20, 160, 184, 112}, {0.40, 208, 200, 136},
    {0.60, 196, 156, 104}, {0.80, 164, 128, 100}, {1.00, 240, 234, 222},
};
inline constexpr Stop kSeaStops[] = {{0.00, 120, 164, 210}, {1.00, 36, 72, 140}};

inline constexpr double kMinShade = 0.35;
inline constexpr double kMaxShade = 1.3;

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

inline const Ramp& LandRamp() {
  static const Ramp ramp = MakeRamp(kLandStops);
  return ramp;
}
inline const Ramp& SeaRamp() {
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

// Shades the samples of one level, heights of type T (16-bit samples with
// the pyramid's no-data code, or floats with NaN): the light comes from the
// north-west, 45 degrees above the horizon, onto slopes exaggerated
// kExaggeration times. level counts in samples of the box: a level sample
// lies 2^level box samples from the next, whoever holds it.
template <typename T>
class LevelShader {
 public:
  LevelShader(const ReliefPyramid& ramp, int level, std::int64_t levelCols)
      : ramp_(ramp), lastCol_(levelCols - 1), noData_(ramp.Header().BrackCode) {
    constexpr double kExaggeration = 3.0;
    constexpr double kMetresPerDegree = 111320.0;
    const DemTileHeader& h = ramp.Header();
    const double centreLat = h.UpperLeftLat - h.StepLat * h.NumRow / 2.0;
    const double coslat = std::max(0.05, std::cos(centreLat * std::numbers::pi / 180.0));
    const double spacing = std::ldexp(1.0, level);
    const double dx = std::fabs(h.StepLon) * spacing * kMetresPerDegree * coslat;
    const double dy = std::fabs(h.StepLat) * spacing * kMetresPerDegree;
    // A tile without usable steps is drawn unshaded.
    if (std::isfinite(dx) && std::isfinite(dy) && dx > 0 && dy > 0) {
      eastScale_ = static_cast<float>(kExaggeration / (2 * dx));
      northScale_ = static_cast<float>(kExaggeration / (2 * dy));
    }
  }

  // The level's rows above and below a row (the row itself at the level's
  // edges), each giving the sample of level column j at [j - First].
  struct Rows {
    const T* north;
    const T* here;
    const T* south;
    std::int64_t First = 0;
  };

  Rgb Colour(const Rows& rows, std::int64_t j) const {
    const std::int64_t at = j - rows.First;
    const T z = rows.here[at];
    if (IsNoData(z)) return kNoDataGrey;
    // A neighbour without data (or beyond the edge) counts as level with z.
    auto or_z = [&](T n) { return static_cast<float>(IsNoData(n) ? z : n); };
    const float west = or_z(rows.here[std::max<std::int64_t>(j - 1, 0) - rows.First]);
    const float east = or_z(rows.here[std::min(j + 1, lastCol_) - rows.First]);
    const float north = or_z(rows.north[at]);
    const float south = or_z(rows.south[at]);
    const float p = (east - west) * eastScale_;
    const float q = (north - south) * northScale_;
    // Lit by (-cos 45 sin 45, cos 45 cos 45, sin 45), relative to flat ground.
    const float shade = (0.70710678f * (p - q) + 1.0f) / std::sqrt(1.0f + p * p + q * q);
    const std::size_t level = static_cast<std::size_t>(ramp_.RampLevelOf(z));
    return Shaded(z > 0 ? LandRamp()[level] : SeaRamp()[level], shade);
  }

 private:
  bool IsNoData(T z) const {
    if constexpr (std::is_same_v<T, float>)
      return std::isnan(z);
    else
      return z == noData_;
  }

  const ReliefPyramid& ramp_;
  const std::int64_t lastCol_;
  const std::int16_t noData_;
  float eastScale_ = 0;
  float northScale_ = 0;
};

// The level sample of every pixel centre along one axis of a view: box
// samples 0 .. samples - 1 lie 2^level to a level sample, the level holding
// levelSamples of them; -1 off the box.
inline std::vector<std::int32_t> SampleIndices(int pixels, double origin, double scale, std::int64_t samples,
                                               int level, std::int64_t levelSamples) {
  std::vector<std::int32_t> index(static_cast<std::size_t>(std::max(pixels, 0)), -1);
  for (int x = 0; x < pixels; ++x) {
    const double u = (x + 0.5 - origin) / scale;
    if (!(u >= 0 && u < static_cast<double>(samples))) continue;
    index[static_cast<std::size_t>(x)] =
        static_cast<std::int32_t>(std::min(static_cast<std::int64_t>(u) >> level, levelSamples - 1));
  }
  return index;
}

// Draws out (already sized to the view) from one level: rowsAround(i) gives
// the Rows of level row i. Neighbouring pixels on the same sample repeat it
// instead of shading it again.
template <typename Shader, typename RowsAround>
void DrawLevel(const std::vector<std::int32_t>& rows, const std::vector<std::int32_t>& cols, const Shader& shader,
               RowsAround&& rowsAround, Rgb background, RgbImage& out) {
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
    const typename Shader::Rows around = rowsAround(i);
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

// The coarsest of levels 0 .. maxLevel whose samples lie at most
// samplesPerPixel box samples apart (level 0 once a sample is a pixel or more).
inline int LevelForSpacing(double samplesPerPixel, int maxLevel) {
  int level = 0;
  while (level < maxLevel && std::ldexp(1.0, level + 1) <= samplesPerPixel) ++level;
  return level;
}

}  // namespace orolith::relief_detail
