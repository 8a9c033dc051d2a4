// What users make from a window of heights besides the heights themselves:
// the products, their parameters with the ranges they may take, and what
// each writes. The window's Products dialog and orolith-convert --product
// both offer this list and check parameters here, so they refuse the same
// values with the same words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/products/Terrain.h"

namespace orolith {

enum class ProductKind { Hillshade, Slope, Aspect, Contours, Overlay };

struct ProductInfo {
  ProductKind Kind;
  const char* Name;   // the command line's word
  const char* Title;  // the dialog's
  // The files it writes, the default first ("any raster format": the
  // raster export's formats).
  std::vector<std::string> Extensions;
};

// Shaded relief, slope, aspect, contours, Google Earth overlay.
const std::vector<ProductInfo>& Products();
const ProductInfo& ProductOf(ProductKind kind);
// The product called name on the command line; nothing for another word.
std::optional<ProductKind> ProductNamed(const std::string& name);

// Whether the product is a raster of values on the window's nodes.
bool IsTerrainProduct(ProductKind kind);

struct ProductParameters {
  // The sun and the vertical exaggeration of a shaded relief (the
  // hillshade, and the overlay without a palette).
  double Azimuth = 315;
  double Altitude = 45;
  double ZFactor = 1;
  // The slope as a percentage (rise over run x 100) instead of degrees.
  bool SlopePercent = false;
  // Contours at every Interval from Offset up and down, or at Levels when
  // they are given.
  double Interval = 0;
  double Offset = 0;
  std::vector<double> Levels;
  // The overlay's colour relief on this palette (ParsePalette); empty: the
  // shaded relief in grey.
  std::string Palette;
};

// The smallest contour interval taken: finer ones would make millions of
// levels on a window a few hundred metres high.
inline constexpr double kMinContourInterval = 0.01;
inline constexpr std::size_t kMaxContourLevels = 10000;

// What is wrong with the parameters kind uses, as the user is told it;
// nothing when they are all in range. Parameters kind does not use are not
// looked at.
std::optional<std::string> ProductParameterProblem(ProductKind kind, const ProductParameters& parameters);

// The terrain stage's settings for a hillshade, slope or aspect (and the
// overlay's shaded relief).
TerrainSettings TerrainSettingsOf(ProductKind kind, const ProductParameters& parameters);

}  // namespace orolith
