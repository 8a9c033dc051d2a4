// The number behind a float spin edit, apart from any widget: reading it
// from the text, bounding and snapping a written value, and formatting it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orolith::spin {

// The text as a 32-bit float: leading blanks, an optional sign, digits with an
// optional decimal separator (digits may be missing on either side), an
// optional exponent ("E"/"e", optional sign, at least one digit), and nothing
// after it. Nothing when the text has another form, is empty after the sign,
// or lies beyond the float range.
std::optional<float> ParseValue(std::string_view text, char separator);

// Bounds are in force only while min and max differ; the lower bound is
// tested first (so min > max sends everything not below min to max).
float BoundValue(float v, float minValue, float maxValue);

// Moves v down onto the grid minValue + n * increment, n a 16-bit step count.
// Throws RangeCheckError for a count outside 0..65535 and the float errors of
// a zero increment.
float SnapValue(float v, float minValue, float increment);

// The float widened exactly and written in the general 15-digit format.
std::string FormatValue(float v, char separator);

}  // namespace orolith::spin
