/*
 * Encodes a pixel buffer as PNG entirely inside GDAL, then writes the bytes to the target path.
 * The pixels are split into three byte planes and copied into a MEM dataset. The PNG driver then
 * copies that dataset into a uniquely named /vsimem file. MemoryFile removes that file on every
 * exit, and GdalMessages supplies the first GDAL failure for any FileError thrown on the way.
 */
#include "platform/gdal/RgbPng.h"

#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/OutputFile.h"
#include "platform/gdal/GdalLibrary.h"

namespace orolith {

namespace {

// An in-memory file of GDAL's, unlinked however the encoding ends.
class MemoryFile {
 public:
  MemoryFile() {
    static std::atomic<unsigned> next{0};
    name_ = "/vsimem/orolith-png-" + std::to_string(next++) + ".png";
  }
  // With whatever GDAL kept beside it.
  ~MemoryFile() {
    VSIUnlink(name_.c_str());
    VSIUnlink((name_ + ".aux.xml").c_str());
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

void SaveRgbPng(const std::uint32_t* pixels, int width, int height, const std::string& path) {
  StartGdal();
  GdalMessages messages;
  const auto fail = [&]() -> FileError {
    std::string text = "Can not write the image file " + path;
    if (!messages.failures.empty()) text += ": " + messages.failures.front();
    return FileError(text);
  };
  GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  if (!memory || !png || width <= 0 || height <= 0) throw fail();

  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The planes are laid out one band after another: all red bytes, then all green, then all blue.
  // A pixel 0xFF336699 gives 0x33, 0x66 and 0x99, and its top byte is dropped.
  std::vector<GByte> planes(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    planes[i] = static_cast<GByte>(pixels[i] >> 16);
    planes[count + i] = static_cast<GByte>(pixels[i] >> 8);
    planes[2 * count + i] = static_cast<GByte>(pixels[i]);
  }
  const GDALDatasetUniquePtr picture(memory->Create("", width, height, 3, GDT_Byte, nullptr));
  if (!picture) throw fail();
  int bands[3] = {1, 2, 3};
  // Spacings of 0 let GDAL take the planes as packed, the way they were filled above.
  if (picture->RasterIO(GF_Write, 0, 0, width, height, planes.data(), width, height, GDT_Byte, 3, bands, 0, 0, 0,
                        nullptr) != CE_None)
    throw fail();

  // Encoded whole in memory first, so the file is written in one go.
  const MemoryFile encoded;
  {
    // The copy is closed at the end of this block, before its buffer is read.
    const GDALDatasetUniquePtr copy(
        png->CreateCopy(encoded.Name().c_str(), picture.get(), FALSE, nullptr, nullptr, nullptr));
    if (!copy) throw fail();
  }
  vsi_l_offset size = 0;
  // FALSE leaves the buffer owned by the memory file, which lasts until encoded is destroyed after
  // the write below.
  const GByte* bytes = VSIGetMemFileBuffer(encoded.Name().c_str(), &size, FALSE);
  if (!bytes || size == 0) throw fail();
  OutputFile file(path);
  file.Write(bytes, static_cast<std::size_t>(size));
  file.Close();
}

}  // namespace orolith
