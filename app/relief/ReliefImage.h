// The tile preview's picture, without any toolkit: the tile's heights held in
// memory with a pyramid of coarser copies, drawn as shaded relief with a
// height colour ramp onto a raster at any scale, and the selection's edges
// placed on that raster. The preview window and orolith-convert --preview
// both draw with it.
//
// Sample space: the tile spans u = 0 .. NumCol from west to east and
// v = 0 .. NumRow from north to south; sample (r, k) covers u in [k - 1, k)
// and v in [r - 1, r), its north-west corner lying at its position (where the
// text conversion places it). An edge on that corner selects the sample.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/TileEdges.h"
#include "sources/HeightBlock.h"
#include "sources/TileHeader.h"

namespace orolith {

// A pixel as 0xFFRRGGBB (the layout of Qt's RGB32 images).
using Rgb = std::uint32_t;

constexpr Rgb MakeRgb(int r, int g, int b) {
  return 0xFF000000u | static_cast<Rgb>(r) << 16 | static_cast<Rgb>(g) << 8 | static_cast<Rgb>(b);
}
constexpr int RedOf(Rgb c) { return static_cast<int>(c >> 16 & 0xFF); }
constexpr int GreenOf(Rgb c) { return static_cast<int>(c >> 8 & 0xFF); }
constexpr int BlueOf(Rgb c) { return static_cast<int>(c & 0xFF); }

// No relief colour has a channel above kReliefMaxChannel, and none has equal
// red and blue: the neutral no-data grey, the selection's magenta, the
// outline's cyan and the target grid's yellow (the only colours with a full
// channel) can never be mistaken for terrain.
inline constexpr int kReliefMaxChannel = 240;
inline constexpr Rgb kNoDataGrey = MakeRgb(168, 168, 168);
inline constexpr Rgb kSelectionColour = MakeRgb(255, 0, 255);
inline constexpr Rgb kOutlineColour = MakeRgb(0, 255, 255);
inline constexpr Rgb kFootprintColour = MakeRgb(255, 255, 0);

// A height's place on the colour ramp, with the grid images' arithmetic: the
// ramp runs from sea level to M = the tile's highest sample (0 when it has
// none above sea level), n = M + 1, and the level is 255 x |z| div n, at most
// 255. Heights above sea level take the land colours, the others the sea's.
int RampLevel(int z, int highest);

// The colour of height z lit by shade (1 for flat ground, more for a slope
// facing the light in the north-west, less for one facing away; held within
// 0.35 .. 1.3 and so that no channel passes kReliefMaxChannel).
Rgb ReliefColour(int z, int highest, double shade);

// The tile's heights for drawing. Level 0 holds every sample; each further
// level averages blocks of 2 x 2 of the one before (a block with more no-data
// than data is no-data), dropping an odd last row or column, so levels 1 and
// up together hold less than a third of level 0. The heights are 16-bit
// samples with the tile's no-data code, or floats with NaN for no data, as
// the source gives them.
//
// A tile set's overview is a pyramid too, whose level 0 holds every
// 2^BaseLevel()-th sample of the set's box in both directions (its level m
// lies 2^(BaseLevel() + m) box samples to a sample).
class ReliefPyramid {
 public:
  class Level {
   public:
    std::int32_t Cols = 0;
    std::int32_t Rows = 0;
    // Row after row from the north-west; no-data as the tile's code. For a
    // pyramid of 16-bit heights.
    const std::int16_t* Row(std::int32_t row) const {
      return heights_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols);
    }
    std::int16_t At(std::int32_t row, std::int32_t col) const { return Row(row)[col]; }
    // The same for a pyramid of floats, NaN for no data.
    const float* FloatRow(std::int32_t row) const {
      return floats_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(Cols);
    }
    // Row in the pyramid's type T.
    template <typename T>
    const T* RowOf(std::int32_t row) const {
      if constexpr (std::is_same_v<T, float>)
        return FloatRow(row);
      else
        return Row(row);
    }
    // The height at row and column, NaN for no data, whatever the type.
    float Height(std::int32_t row, std::int32_t col, std::int16_t noData) const {
      if (floats_) return FloatRow(row)[col];
      const std::int16_t s = At(row, col);
      return s == noData ? std::numeric_limits<float>::quiet_NaN() : s;
    }
    std::size_t Size() const { return static_cast<std::size_t>(Cols) * static_cast<std::size_t>(Rows); }

   private:
    friend class ReliefPyramid;
    std::int16_t* heights_ = nullptr;
    float* floats_ = nullptr;
    std::shared_ptr<void> memory_;  // what holds the heights
  };

  // From the tile's samples as loaded: NumRow x NumCol big-endian samples at
  // samples (aligned for 16-bit values), which the pyramid takes over: they
  // are put into the machine's order where they lie and kept as level 0.
  // Null when cancel is set on the way.
  static std::shared_ptr<const ReliefPyramid> Build(const DemTileHeader& header, std::shared_ptr<std::uint8_t> samples,
                                                    const std::atomic<bool>* cancel = nullptr);

  // From samples already in the machine's order, rows x cols of them, each
  // 2^baseLevel box samples from the next; header is the box's. Null when
  // cancel is set on the way.
  static std::shared_ptr<const ReliefPyramid> BuildOverview(const DemTileHeader& header, int baseLevel,
                                                            std::int32_t rows, std::int32_t cols,
                                                            std::shared_ptr<std::int16_t[]> samples,
                                                            const std::atomic<bool>* cancel = nullptr);
  // The same from floats, NaN for no data.
  static std::shared_ptr<const ReliefPyramid> BuildOverview(const DemTileHeader& header, int baseLevel,
                                                            std::int32_t rows, std::int32_t cols,
                                                            std::shared_ptr<float[]> heights,
                                                            const std::atomic<bool>* cancel = nullptr);

  const DemTileHeader& Header() const { return header_; }
  HeightType Type() const { return type_; }
  // 0 for a tile's pyramid, whose level 0 holds every sample.
  int BaseLevel() const { return baseLevel_; }
  // The highest height that is not no-data; INT16_MIN when there is none.
  double Highest() const { return highest_; }
  // RampLevel(z, Highest()), looked up: shading asks it for every pixel.
  int RampLevelOf(std::int16_t z) const { return rampLevels_[static_cast<std::uint16_t>(z)]; }
  // The same for a floating-point height: 255 x |z| / n rounded down, n as
  // RampLevel's.
  int RampLevelOf(float z) const {
    return static_cast<int>(std::min(255.0, std::floor(255.0 * std::fabs(z) / rampDivisor_)));
  }
  int LevelCount() const { return static_cast<int>(levels_.size()); }
  const Level& LevelAt(int level) const { return levels_[static_cast<std::size_t>(level)]; }
  // Bytes held by levels 1 and up.
  std::size_t PyramidBytes() const;

 private:
  // An overview of heights of type T; BuildOverview's.
  template <typename T>
  static std::shared_ptr<const ReliefPyramid> Overview(const DemTileHeader& header, int baseLevel, std::int32_t rows,
                                                       std::int32_t cols, std::shared_ptr<T[]> heights,
                                                       const std::atomic<bool>* cancel);
  // Level 0 from the big-endian samples, and the highest; false when cancelled.
  bool TakeSamples(std::shared_ptr<std::uint8_t> samples, const std::atomic<bool>* cancel);
  // The highest height of level 0; false when cancelled.
  template <typename T>
  bool FindHighest(const std::atomic<bool>* cancel);
  // Keeps highest and builds the ramp's table for it.
  void SetHighest(double highest);
  // The coarser levels from level 0; false when cancelled.
  template <typename T>
  bool BuildLevels(const std::atomic<bool>* cancel);

  DemTileHeader header_{};
  HeightType type_ = HeightType::Int16;
  int baseLevel_ = 0;
  double highest_ = INT16_MIN;
  double rampDivisor_ = 1;
  std::vector<std::uint8_t> rampLevels_;  // by the height's 16 bits
  std::vector<Level> levels_;
};

// Reads the tile's sample file once, whole, releases the file and its lock,
// and builds the pyramid on the bytes read. Throws Error "Can not
// open file" when it cannot be loaded, and the sample store's refusal of a
// file shorter than the header says. Null when cancel is set on the way.
std::shared_ptr<const ReliefPyramid> LoadReliefPyramid(const DemTileHeader& header, const std::string& samplePath,
                                                       const std::atomic<bool>* cancel = nullptr);

// Where the tile lies on a raster of Width x Height pixels: the pixel
// column x covers u from (x - OriginX) / ScaleX to (x + 1 - OriginX) / ScaleX.
struct ReliefView {
  double ScaleX = 1;   // pixels per sample
  double ScaleY = 1;
  double OriginX = 0;  // where the tile's north-west corner lies, in pixels
  double OriginY = 0;
  int Width = 0;
  int Height = 0;
};

// The whole tile, its longer side longerSide pixels and the other scaled
// alike (at least 1), without margin: pixel (0, 0) is the north-west corner,
// the right and bottom edges are the tile's east and south edges.
ReliefView WholeTileView(const DemTileHeader& header, int longerSide);

struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;  // row after row from the top
  void Resize(int width, int height);
  Rgb At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]; }
  Rgb& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]; }
};

// The pyramid level a view is drawn from: the coarsest one that still has at
// least one of its samples per pixel (level 0 once a sample is a pixel or
// more, or when even level 0 is coarser than that).
int LevelForView(const ReliefPyramid& relief, const ReliefView& view);

// Draws view into out (resized to it): each pixel takes the sample of
// LevelForView under its centre, unblended, so a sample larger than a pixel
// is a block of equal pixels; pixels off the tile take background.
void RenderRelief(const ReliefPyramid& relief, const ReliefView& view, Rgb background, RgbImage& out);

// The four edges in sample space (North and South as v, West and East as u),
// a position within 0.01 of a whole sample counted as on it, as the
// selection arithmetic counts it. An edge beyond the tile's origin gives a
// negative offset; a zero step gives a non-finite one.
Edges<double> EdgeOffsetsOf(const DemTileHeader& header, const Edges<float>& edges);

// One rectangle of the selection as it is drawn on the box. On a set that
// goes round the globe, a selection whose eastern edge lies past the box's
// east edge (it crosses the 180th meridian) is drawn in two parts: from its
// western edge to the box's east edge, and the columns past that edge one
// turn west, where the box holds them. The sides where the parts meet the
// box's edges are open: they are not edges of the selection.
struct SelectionPart {
  Edges<double> Offsets;
  bool WestOpen = false;
  bool EastOpen = false;
};

// The parts of a selection on a box boxCols columns wide whose columns go
// round the globe every turnCols columns (0: the box does not wrap, and the
// selection is one part as it lies). A selection lying wholly past the box's
// east edge is drawn one turn west.
std::vector<SelectionPart> SelectionParts(const Edges<double>& edges, std::int64_t boxCols, std::int64_t turnCols);

// Draws the selection one pixel wide in kSelectionColour along the pixel
// rows and columns of its edges: the northern and western edges on the pixel
// that holds them, the southern and eastern on the last pixel before them (so
// the outline lies on the outermost pixels of what it encloses). An edge off
// the image is not drawn; the others run between the ones across them, held
// to the image.
void DrawSelectionOutline(RgbImage& image, const ReliefView& view, const Edges<double>& edges);
// The same for one part, its open sides left out.
void DrawSelectionOutline(RgbImage& image, const ReliefView& view, const SelectionPart& part);

}  // namespace orolith
