// The spin edit's value read from any text: the first byte picks the
// decimal separator, the rest is the text. A value that reads is written
// back (bounded, snapped, formatted) and must read back as itself.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "controls/SpinValue.h"
#include "platform/Errors.h"

using namespace orolith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<float> value = spin::ParseValue(text, separator);
  if (!value) return 0;
  const float v = *value;
  if (!std::isfinite(v)) fuzz::Fail("a value beyond the float range was read");

  const std::string written = spin::FormatValue(v, separator);
  const std::optional<float> again = spin::ParseValue(written, separator);
  if (!again || *again != v) fuzz::Fail("a written value does not read back as itself");

  // Bounds and snapping with the text's own number as a bound; errors are
  // the documented refusals.
  try {
    spin::FormatValue(spin::SnapValue(spin::BoundValue(v, -90.0f, v), -90.0f, 0.5f), separator);
    spin::SnapValue(v, 0.0f, v);
  } catch (const Error&) {
  }
  return 0;
}
