// A picture written as a PNG file that replaces an earlier file only when it
// is complete, as every other output does. Apart from the widget-free core
// because Qt's image encoder makes the bytes.
#pragma once

#include <string>

class QImage;

namespace orolith {

// Encodes image and writes it to path. FileError names the file: the image
// could not be encoded, or the file not written (with the system's reason).
void SavePng(const QImage& image, const std::string& path);

}  // namespace orolith
