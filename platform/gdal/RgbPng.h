// A picture of 0xFFRRGGBB pixels written as a PNG file through GDAL's PNG
// format, which the programs that already load GDAL have at no further cost:
// a command-line tool that drew it with Qt's image code would load Qt's GUI
// libraries for that alone, and they slow every start of the program. The
// file replaces an earlier one only when it is complete, as every other
// output does.
#pragma once

#include <cstdint>
#include <string>

namespace orolith {

// Writes width x height pixels, row after row from the top, to path.
// FileError names the file: the picture could not be encoded, or the file
// not written (with the system's reason).
void SaveRgbPng(const std::uint32_t* pixels, int width, int height, const std::string& path);

}  // namespace orolith
