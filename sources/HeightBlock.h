// Heights as a conversion carries them from a source to a file: a block of
// rows, each the same number of columns wide, north to south and west to
// east. The old tiles' 16-bit samples travel as they are, with their
// no-data code, so that nothing is converted on their way; floating-point
// heights travel as 32-bit floats with NaN for no data, whatever value the
// file they came from used for it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orolith {

enum class HeightType { Int16, Float32 };

class HeightBlock {
 public:
  // rows x cols heights of type, their values left as they were.
  void Resize(HeightType type, std::int64_t rows, std::int64_t cols) {
    type_ = type;
    rows_ = rows;
    cols_ = cols;
    const auto n = static_cast<std::size_t>(rows * cols);
    if (type == HeightType::Int16)
      int16_.resize(n);
    else
      float32_.resize(n);
  }

  HeightType Type() const { return type_; }
  std::int64_t Rows() const { return rows_; }
  std::int64_t Cols() const { return cols_; }
  std::size_t Size() const { return static_cast<std::size_t>(rows_ * cols_); }

  // The 16-bit samples' code for no data; Float32 blocks use NaN.
  std::int16_t NoDataCode() const { return noDataCode_; }
  void SetNoDataCode(std::int16_t code) { noDataCode_ = code; }

  std::int16_t* Int16() { return int16_.data(); }
  const std::int16_t* Int16() const { return int16_.data(); }
  float* Float32() { return float32_.data(); }
  const float* Float32() const { return float32_.data(); }
  std::int16_t* Int16Row(std::int64_t r) { return int16_.data() + r * cols_; }
  const std::int16_t* Int16Row(std::int64_t r) const { return int16_.data() + r * cols_; }
  float* Float32Row(std::int64_t r) { return float32_.data() + r * cols_; }
  const float* Float32Row(std::int64_t r) const { return float32_.data() + r * cols_; }

  // Height i (row after row) as a double, NaN for no data.
  double At(std::size_t i) const {
    if (type_ == HeightType::Float32) return float32_[i];
    const std::int16_t s = int16_[i];
    return s == noDataCode_ ? NAN : s;
  }

 private:
  HeightType type_ = HeightType::Int16;
  std::int64_t rows_ = 0;
  std::int64_t cols_ = 0;
  std::int16_t noDataCode_ = 0;
  std::vector<std::int16_t> int16_;
  std::vector<float> float32_;
};

}  // namespace orolith
