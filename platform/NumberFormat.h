// Numbers as the program shows and writes them: the general format with at
// most 15 significant digits, and plain integers. The decimal separator is
// taken once from the user's locale at start-up; tests set it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orolith {

char DecimalSeparator();
void SetDecimalSeparator(char separator);

// Longest text FormatGeneral can produce ("-1.23456789012345E-308" and the like).
inline constexpr std::size_t kMaxGeneralLength = 32;

// Writes v into out (at least kMaxGeneralLength bytes), returns the length.
std::size_t FormatGeneral(double v, char separator, char* out);
std::string FormatGeneral(double v, char separator);
std::string FormatGeneral(double v);  // with DecimalSeparator()

// Plain decimal, "-" when negative. Returns the length written (at most 20).
std::size_t FormatInteger(std::int64_t v, char* out);
std::string FormatInteger(std::int64_t v);

}  // namespace orolith
