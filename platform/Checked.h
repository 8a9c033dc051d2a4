// Arithmetic that raises instead of wrapping or producing NaN/Inf silently.
// Integer operations detect overflow; conversions detect values that do not
// fit their target; extended-precision float operations report invalid
// operations, division by zero and overflow while letting underflow pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>  // std::in_range

#include "platform/Errors.h"

namespace orolith {

// 64-bit mantissa on x86-64.
using Extended = long double;

namespace checked {

template <typename T>
T Add(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) throw IntegerOverflowError();
  return r;
}

template <typename T>
T Sub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) throw IntegerOverflowError();
  return r;
}

template <typename T>
T Mul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) throw IntegerOverflowError();
  return r;
}

// Integer division truncating toward zero.
template <typename T>
T Div(T a, T b) {
  static_assert(std::is_integral_v<T>);
  if (b == 0) throw DivByZeroError();
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) throw IntegerOverflowError();
  }
  return a / b;
}

// Store an integer into a narrower (or differently signed) target.
template <typename To, typename From>
To Range(From v) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  if (!std::in_range<To>(v)) throw RangeCheckError();
  return static_cast<To>(v);
}

// Result of a float operation: NaN is an invalid operation, infinity an
// overflow. Inputs are assumed finite; a NaN or infinite input propagates as
// the same error, which is what callers want from bad data too.
inline Extended Check(Extended r) {
  if (std::isnan(r)) throw InvalidOpError();
  if (std::isinf(r)) throw FloatOverflowError();
  return r;
}

inline Extended FAdd(Extended a, Extended b) { return Check(a + b); }
inline Extended FSub(Extended a, Extended b) { return Check(a - b); }
inline Extended FMul(Extended a, Extended b) { return Check(a * b); }

inline Extended FDiv(Extended a, Extended b) {
  if (std::isnan(a) || std::isnan(b)) throw InvalidOpError();
  if (b == 0) {
    if (a == 0) throw InvalidOpError();
    throw ZeroDivideError();
  }
  return Check(a / b);
}

// Truncation toward zero to a signed 64-bit integer; NaN, infinity and
// quotients beyond the 64-bit range are invalid operations.
inline std::int64_t Trunc(Extended v) {
  if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L)) throw InvalidOpError();
  return static_cast<std::int64_t>(v);
}

// Rounding to the nearest integer, halves to the even neighbour.
inline std::int64_t Round(Extended v) {
  if (!(v > -9223372036854775809.0L && v < 9223372036854775808.0L)) throw InvalidOpError();
  Extended r = std::nearbyintl(v);  // default rounding mode: to nearest, ties to even
  if (!(r > -9223372036854775809.0L && r < 9223372036854775808.0L)) throw InvalidOpError();
  return static_cast<std::int64_t>(r);
}

// Rounding to a 64-bit float when a value is stored.
inline double ToDouble(Extended v) {
  if (std::isnan(v)) throw InvalidOpError();
  double d = static_cast<double>(v);
  if (std::isinf(d)) throw FloatOverflowError();
  return d;
}

// Rounding to a 32-bit float when a value is stored.
inline float ToSingle(Extended v) {
  if (std::isnan(v)) throw InvalidOpError();
  float f = static_cast<float>(v);
  if (std::isinf(f)) throw FloatOverflowError();
  return f;
}

}  // namespace checked
}  // namespace orolith
