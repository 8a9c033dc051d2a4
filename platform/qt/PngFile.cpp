#include "platform/qt/PngFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/Errors.h"
#include "platform/OutputFile.h"

namespace orolith {

void SavePng(const QImage& image, const std::string& path) {
  // Made whole in memory first, so the file is written in one go.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw FileError("Can not write the image file " + path);
  OutputFile file(path);
  file.Write(png.constData(), static_cast<std::size_t>(png.size()));
  file.Close();
}

}  // namespace orolith
