// Kernel filtering of single nodes and of node blocks, in place.
#include <cmath>
#include <vector>

#include "grid/GridFile.h"
#include "platform/Checked.h"

namespace orolith {

namespace cc = checked;

namespace {

// The square kernel a list of weights describes: only the first K*K weights
// count, so a list whose length is no square drops its tail.
struct Kernel {
  std::span<const double> weights;
  std::int32_t K;
  std::int32_t Half;

  explicit Kernel(std::span<const double> arFilter)
      : weights(arFilter),
        K(cc::Range<std::int32_t>(cc::Trunc(std::sqrt(static_cast<Extended>(arFilter.size()))))),
        Half(K / 2) {}

  double Weight(std::int32_t i, std::int32_t j) const {
    return weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(K) + static_cast<std::size_t>(j)];
  }
};

// The two sums of a window's weighted mean, and how many nodes went into
// them. Nodes that Node() does not answer (outside the grid or blank) are
// left out of both sums, which renormalises the kernel at borders and around
// blanks.
struct WindowSums {
  double SumW = 0;
  double SumWZ = 0;
  std::int32_t Contributing = 0;
};

WindowSums SumWindow(GridFile& grid, std::int32_t row, std::int32_t col, const Kernel& kernel) {
  WindowSums s;
  for (std::int32_t i = 0; i < kernel.K; ++i) {
    const std::int32_t nodeCol = cc::Sub(cc::Add(col, i), kernel.Half);
    for (std::int32_t j = 0; j < kernel.K; ++j) {
      const std::int32_t nodeRow = cc::Sub(cc::Add(row, j), kernel.Half);
      double z;
      if (!grid.Node(nodeRow, nodeCol, z)) continue;
      const double w = kernel.Weight(i, j);
      s.SumW = cc::ToDouble(cc::FAdd(s.SumW, w));
      s.SumWZ = cc::ToDouble(cc::FAdd(cc::FMul(z, w), s.SumWZ));
      ++s.Contributing;
    }
  }
  return s;
}

// Weighted mean over the window around (row, col), left unrounded. The
// division is deliberately unguarded: a window whose weights sum to zero is a
// caller's error and surfaces as the float division error.
Extended WindowMean(GridFile& grid, std::int32_t row, std::int32_t col, const Kernel& kernel) {
  const WindowSums s = SumWindow(grid, row, col, kernel);
  return cc::FDiv(s.SumWZ, s.SumW);
}

}  // namespace

bool GridFile::FilteredNodeValue(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter,
                                 float& value) {
  const WindowSums s = SumWindow(*this, nRow, nCol, Kernel(arFilter));
  if (s.Contributing == 0) return false;
  value = cc::ToSingle(cc::FDiv(s.SumWZ, s.SumW));
  return true;
}

void GridFile::GetFiltering(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter) {
  const Kernel kernel(arFilter);
  // An empty kernel still divides (0 / 0), so it fails like any window
  // without contributing nodes.
  SetNode(nRow, nCol, cc::ToSingle(WindowMean(*this, nRow, nCol, kernel)));
}

void GridFile::MatrixFiltering(std::int32_t nCol, std::int32_t nRow, std::span<const double> arFilter) {
  const Kernel kernel(arFilter);
  const std::size_t size = static_cast<std::size_t>(kernel.K) * static_cast<std::size_t>(kernel.K);
  // Every new value is computed before the first write, so each window sees
  // the heights from before the call and a failing division leaves the grid
  // untouched.
  std::vector<double> filtered(size);
  for (std::int32_t a = 0; a < kernel.K; ++a) {
    const std::int32_t blockCol = cc::Sub(cc::Add(nCol, a), kernel.Half);
    for (std::int32_t b = 0; b < kernel.K; ++b) {
      const std::int32_t blockRow = cc::Sub(cc::Add(nRow, b), kernel.Half);
      filtered[static_cast<std::size_t>(a) * kernel.K + b] =
          cc::ToDouble(WindowMean(*this, blockRow, blockCol, kernel));
    }
  }
  for (std::int32_t a = 0; a < kernel.K; ++a) {
    const std::int32_t blockCol = cc::Sub(cc::Add(nCol, a), kernel.Half);
    for (std::int32_t b = 0; b < kernel.K; ++b) {
      const std::int32_t blockRow = cc::Sub(cc::Add(nRow, b), kernel.Half);
      SetNode(blockRow, blockCol, cc::ToSingle(filtered[static_cast<std::size_t>(a) * kernel.K + b]));
    }
  }
}

}  // namespace orolith
