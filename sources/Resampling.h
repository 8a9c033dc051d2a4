// How heights between a source's samples are taken: where a set reads a
// coarser tile onto its finest lattice, and where a conversion puts the
// window on a target grid. One choice of the user's serves both.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orolith {

// The nearest sample (every height one of the file's); interpolated between
// the 2 x 2 or the 4 x 4 samples around the point (cubic convolution); or
// the mean of the samples under the point's cell, each weighted by how much
// of the cell it covers.
enum class Resampling { Nearest, Bilinear, Cubic, Average };

// "nearest", "bilinear", "cubic", "average".
const char* ResamplingName(Resampling method);
// The method a name stands for (any case); nullopt for another word.
std::optional<Resampling> ResamplingNamed(const std::string& name);
// Every name, in the order of the enumeration.
const std::vector<std::string>& ResamplingNames();

}  // namespace orolith
