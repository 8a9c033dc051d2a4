/*
 * Converts the Resampling enumeration to and from the lower-case words a user types;
 * ResamplingNames lists those same words in enumeration order.
 */
#include "sources/Resampling.h"

#include <algorithm>
#include <cctype>

namespace orolith {

const char* ResamplingName(Resampling method) {
  switch (method) {
    case Resampling::Nearest:
      return "nearest";
    case Resampling::Bilinear:
      return "bilinear";
    case Resampling::Cubic:
      return "cubic";
    case Resampling::Average:
      return "average";
  }
  return "";
}

const std::vector<std::string>& ResamplingNames() {
  static const std::vector<std::string> names{"nearest", "bilinear", "cubic", "average"};
  return names;
}

std::optional<Resampling> ResamplingNamed(const std::string& name) {
  std::string word = name;
  // Lower-cased first, so "Cubic" and "CUBIC" both find Resampling::Cubic.
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  for (Resampling m : {Resampling::Nearest, Resampling::Bilinear, Resampling::Cubic, Resampling::Average})
    if (word == ResamplingName(m)) return m;
  return std::nullopt;
}

}  // namespace orolith
