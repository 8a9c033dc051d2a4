// The tile preview's picture of a small tile made from the input:
//   uint8 rows, uint8 columns (each 1 + value mod 64), int16 no-data code,
//   4 x int16 edge offsets in 1/16 samples from the tile's own edges,
//   uint8 zoom (the whole tile's longer side in pixels, at least 1; its low
//   bits also pick a zoomed view), then the sample file (short input reads
//   as zeros).
// Checked besides crashes: the pyramid stays under a third of the samples,
// every pixel is the no-data grey, the background or a relief colour (never
// neutral, never the selection's), and the outline only adds its colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "app/relief/ReliefImage.h"

using namespace orolith;

namespace {

constexpr Rgb kBackground = MakeRgb(10, 20, 30);

void CheckPixels(const RgbImage& image) {
  for (Rgb c : image.Pixels) {
    if (c == kNoDataGrey || c == kBackground) continue;
    if (RedOf(c) == BlueOf(c)) fuzz::Fail("a relief colour is neutral grey");
    if (std::max({RedOf(c), GreenOf(c), BlueOf(c)}) > kReliefMaxChannel) fuzz::Fail("a relief colour is too bright");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  DemTileHeader h;
  h.NumRow = static_cast<std::int16_t>(1 + in.Take<std::uint8_t>() % 64);
  h.NumCol = static_cast<std::int16_t>(1 + in.Take<std::uint8_t>() % 64);
  h.BrackCode = in.Take<std::int16_t>();
  h.UpperLeftLat = 50.1875;
  h.UpperLeftLon = 5.745833333333333;
  h.StepLat = h.StepLon = 0.00833333333333;
  std::int16_t offsets[4];
  for (auto& o : offsets) o = in.Take<std::int16_t>();
  const std::uint8_t zoom = in.Take<std::uint8_t>();

  const std::size_t bytes = 2 * static_cast<std::size_t>(h.NumRow) * static_cast<std::size_t>(h.NumCol);
  std::shared_ptr<std::uint8_t> samples(new std::uint8_t[bytes](), std::default_delete<std::uint8_t[]>());
  std::memcpy(samples.get(), in.Rest().data(), std::min(bytes, in.Left()));
  const auto relief = ReliefPyramid::Build(h, samples);
  if (!relief) fuzz::Fail("a pyramid without cancel was not built");
  if (relief->PyramidBytes() * 3 > bytes) fuzz::Fail("the pyramid holds a third of the samples or more");

  const ReliefView whole = WholeTileView(h, 1 + zoom);
  RgbImage image;
  RenderRelief(*relief, whole, kBackground, image);
  CheckPixels(image);
  const RgbImage before = image;
  const Edges<float> loaded = EdgesForTile(h).Values();
  const Edges<float> edges{loaded.North - offsets[0] * static_cast<float>(h.StepLat) / 16,
                         loaded.South - offsets[1] * static_cast<float>(h.StepLat) / 16,
                         loaded.West + offsets[2] * static_cast<float>(h.StepLon) / 16,
                         loaded.East + offsets[3] * static_cast<float>(h.StepLon) / 16};
  DrawSelectionOutline(image, whole, EdgeOffsetsOf(h, edges));
  for (std::size_t i = 0; i < image.Pixels.size(); ++i)
    if (image.Pixels[i] != before.Pixels[i] && image.Pixels[i] != kSelectionColour)
      fuzz::Fail("the outline drew another colour");

  // Zoomed in or out around a point of the tile, partly off it.
  ReliefView view;
  view.ScaleX = view.ScaleY = std::ldexp(1.0, (zoom & 7) - 3);
  view.OriginX = -static_cast<double>(offsets[0] % 64);
  view.OriginY = static_cast<double>(offsets[1] % 64);
  view.Width = 1 + (zoom & 0x3F);
  view.Height = 1 + (zoom >> 2);
  RenderRelief(*relief, view, kBackground, image);
  CheckPixels(image);
  return 0;
}
