// Grid images: height shading and palette bands, one pixel per node.
#include <algorithm>
#include <cmath>

#include "grid/gui/cmGSGrid.h"
#include "platform/Checked.h"

namespace orolith {

namespace cc = checked;

namespace {

// The shade of height z when the largest magnitude is M: t steps of
// ColorStep out of n, spread over 255 shades. Red says the sign (200 above
// zero, 100 at or below); from shade 1 on green falls from 255 and blue rises
// from 0.
TColor ShadeColor(double z, double M, double ColorStep) {
  const std::int32_t n = cc::Range<std::int32_t>(cc::Add<std::int64_t>(cc::Trunc(cc::FDiv(M, ColorStep)), 1));
  const std::int64_t t = cc::Round(cc::FDiv(std::fabs(static_cast<Extended>(z)), ColorStep));
  std::int32_t q = cc::Range<std::int32_t>(cc::Div<std::int64_t>(cc::Mul<std::int64_t>(255, t), n));
  // A header whose MinZ/MaxZ no longer cover the nodes (or a negative step)
  // would push q past the shades and the colour out of its 24 bits.
  q = std::clamp(q, 0, 255);
  const std::int32_t base = z > 0 ? 200 : 100;
  return static_cast<TColor>(cc::Add(base, cc::Mul(65280, q)));
}

}  // namespace

void TGSGrid::ImageGrid(ImageControl& Image, std::int32_t, bool, double ColorStep) {
  const std::int32_t numRow = Cape.NumRow;
  const std::int32_t numCol = Cape.NumCol;
  Image.SetHeight(numRow);
  Image.SetWidth(numCol);
  const double M = std::max(std::fabs(+Cape.MinZ), std::fabs(+Cape.MaxZ));
  ImageCanvas& canvas = Image.Canvas();
  canvas.FillRect(QRect(0, 0, Image.Width(), Image.Height()));
  // Row by row, as the nodes lie in the file: a stream-mode grid then reads
  // each block once instead of once per column.
  for (std::int32_t row = 1; row <= numRow; ++row) {
    for (std::int32_t col = 1; col <= numCol; ++col) {
      double z;
      Node(row, col, z);  // a blank node or one the file lacks answers a blank height
      if (!IsGridValue(z)) continue;
      canvas.SetPixel(col - 1, numRow - row, ShadeColor(z, M, ColorStep));
    }
  }
}

void TGSGrid::RainbowImageGrid(ImageControl& Image, std::int32_t Scale, bool bReduce,
                               double ColorStep) {
  ImageGrid(Image, Scale, bReduce, ColorStep);
}

void TGSGrid::ImageGridExternalColors(ImageControl& Image, double Starting, double Interval,
                                      std::vector<TColor> arColors, std::int32_t ReduceScale) {
  orolith::ProgressBar* bar = ProgressBar();
  if (bar) {
    bar->SetMin(0);
    bar->SetPosition(0);
  }
  // A zero ReduceScale fails here, before the image is touched.
  const std::int32_t columns = cc::Div<std::int32_t>(Cape.NumCol, ReduceScale);
  if (bar) bar->SetMax(columns);
  Image.SetHeight(cc::Div<std::int32_t>(Cape.NumRow, ReduceScale));
  Image.SetWidth(columns);
  ImageCanvas& canvas = Image.Canvas();
  canvas.FillRect(QRect(0, 0, Image.Width(), Image.Height()));

  // The palette is read from its end: the band from Starting up takes the
  // last colour.
  const std::int32_t H = cc::Sub(cc::Range<std::int32_t>(arColors.size()), 1);
  const std::int32_t width = Image.Width();
  const std::int32_t height = Image.Height();
  for (std::int32_t x = 1; x <= width; ++x) {
    for (std::int32_t y = 1; y <= height; ++y) {
      double z;
      if (!Node(cc::Mul(y, ReduceScale), cc::Mul(x, ReduceScale), z) || !IsGridValue(z)) continue;
      const std::int32_t k = cc::Range<std::int32_t>(cc::Trunc(cc::FDiv(cc::FSub(z, Starting), Interval)));
      const std::int32_t i = cc::Sub(H, k);
      if (i < 0 || i > H) throw RangeCheckError();
      canvas.SetPixel(x - 1, height - y, arColors[static_cast<std::size_t>(i)]);
    }
    if (bar) bar->SetPosition(x);
  }
  if (bar) bar->SetPosition(0);
}

}  // namespace orolith
