/*
 * Writes synthetic elevation tiles to disk: a header text file and a sample file of big-endian
 * 16-bit heights, row after row from the north-west corner. EnsureTile keeps an existing tile or
 * else hands over to WriteTile, which creates parent/name and calls WriteTileFiles; that writes
 * the header first, then the samples. Heights come from a function of the 1-based row and column,
 * GeneratedSample when EnsureTile writes. Each failed open, write or close throws FileError naming
 * the path, and the file is closed before the error leaves.
 */
#include "tests/support/TileGenerator.h"

#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/TileFixture.h"

namespace orolith::bench {

DemTileHeader FullSizeTileHeader() { return test::WorkedExampleHeader(); }

int GeneratedSample(int r, int k) {
  // Smooth hills plus a little hashed roughness; everything below 400 m is
  // sea (no data), about a ninth of the tile.
  const double hills = 900 + 700 * std::sin(r / 420.0) * std::cos(k / 360.0) +
                       250 * std::sin((r + 2.0 * k) / 97.0);
  // Mixes r and k into a hash, so the roughness is the same on every run but irregular from sample
  // to sample; x % 41 - 20 then adds between -20 and +20 m.
  std::uint32_t x = static_cast<std::uint32_t>(r) * 73856093u ^ static_cast<std::uint32_t>(k) * 19349663u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  const int height = static_cast<int>(hills) + static_cast<int>(x % 41) - 20;
  // The hills span roughly 900 ± 950 m, so the cut at 400 m leaves a sea; -9999 matches the
  // BrackCode of FullSizeTileHeader.
  return height < 400 ? -9999 : height;
}

namespace {

void WriteAll(const std::string& path, std::FILE* f, const void* data, std::size_t n) {
  // A short fwrite is treated as a failure, and errno supplies the reason in the message.
  if (std::fwrite(data, 1, n, f) != n) throw FileError(SystemErrorText("Can not write", path, errno));
}

}  // namespace

void WriteTileHeader(const std::string& path, const DemTileHeader& h) {
  // Two bytes per sample: 4800 columns give 9600, the BANDROWBYTES and TOTALROWBYTES of the worked
  // example.
  const std::string rowBytes = std::to_string(2 * h.NumCol);
  // Lines end in a bare line feed. Numbers go through FormatGeneral with '.', so the text does not
  // depend on the separator set by SetDecimalSeparator.
  const std::string text = "BYTEORDER      M\nLAYOUT       BIL\nNROWS         " + std::to_string(h.NumRow) +
                           "\nNCOLS         " + std::to_string(h.NumCol) +
                           "\nNBANDS        1\nNBITS         16\nBANDROWBYTES         " + rowBytes +
                           "\nTOTALROWBYTES        " + rowBytes +
                           "\nBANDGAPBYTES         0\nNODATA        " + std::to_string(h.BrackCode) +
                           "\nULXMAP        " + FormatGeneral(h.UpperLeftLon, '.') +
                           "\nULYMAP        " + FormatGeneral(h.UpperLeftLat, '.') +
                           "\nXDIM          " + FormatGeneral(h.StepLon, '.') +
                           "\nYDIM          " + FormatGeneral(h.StepLat, '.') + "\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw FileError(SystemErrorText("Can not create", path, errno));
  try {
    WriteAll(path, f, text.data(), text.size());
  } catch (...) {
    std::fclose(f);
    throw;
  }
  // fclose flushes buffered bytes, so a write that fails at this point is reported too.
  if (std::fclose(f) != 0) throw FileError(SystemErrorText("Can not write", path, errno));
}

namespace {

void WriteSamples(const std::string& path, const DemTileHeader& h, const std::function<int(int, int)>& sample) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw FileError(SystemErrorText("Can not create", path, errno));
  try {
    // A single row buffer is reused for every row. A 6000 x 4800 tile is written 9600 bytes at a
    // time instead of all 57,600,000 bytes at once.
    std::vector<unsigned char> row(2 * static_cast<std::size_t>(h.NumCol));
    for (int r = 1; r <= h.NumRow; ++r) {
      for (int k = 1; k <= h.NumCol; ++k) {
        // A negative height keeps its two's-complement bits: -9999 becomes 0xD8F1, which reads
        // back as int16 -9999.
        const auto v = static_cast<std::uint16_t>(sample(r, k));
        row[2 * (k - 1)] = static_cast<unsigned char>(v >> 8);
        row[2 * (k - 1) + 1] = static_cast<unsigned char>(v & 0xFF);
      }
      WriteAll(path, f, row.data(), row.size());
    }
  } catch (...) {
    std::fclose(f);
    throw;
  }
  if (std::fclose(f) != 0) throw FileError(SystemErrorText("Can not write", path, errno));
}

}  // namespace

std::string EnsureTile(const std::string& parent, const std::string& name, const DemTileHeader& h) {
  namespace fs = std::filesystem;
  const std::string dir = parent + "/" + name;
  const std::string hdr = dir + "/" + name + ".hdr";
  const std::string dem = dir + "/" + name + ".dem";
  // Starting from uintmax_t{2} makes the product wide before rows and columns multiply, so it
  // cannot overflow int.
  const std::uintmax_t demSize = std::uintmax_t{2} * h.NumRow * h.NumCol;
  std::error_code ec;
  // A missing sample file sets ec, which rules out the reuse. Only the header's presence and the
  // sample file's size are checked, not their contents.
  if (fs::exists(hdr, ec) && fs::file_size(dem, ec) == demSize && !ec) return dir;
  return WriteTile(parent, name, h, GeneratedSample);
}

std::string WriteTile(const std::string& parent, const std::string& name, const DemTileHeader& h,
                      const std::function<int(int, int)>& sample) {
  namespace fs = std::filesystem;
  const std::string dir = parent + "/" + name;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories reports no error for a directory that already exists, so rewriting over an
  // earlier tile works.
  if (ec) throw FileError("Can not create " + dir + ": " + ec.message());
  WriteTileFiles(dir + "/" + name + ".hdr", dir + "/" + name + ".dem", h, sample);
  return dir;
}

void WriteTileFiles(const std::string& headerPath, const std::string& samplePath, const DemTileHeader& h,
                    const std::function<int(int, int)>& sample) {
  WriteTileHeader(headerPath, h);
  WriteSamples(samplePath, h, sample);
}

std::string DataDir() {
  const char* env = std::getenv("OROLITH_BENCH_DATA");
  // An empty variable counts as unset and falls back to OROLITH_BENCH_DATA_DIR.
  return env && *env ? env : OROLITH_BENCH_DATA_DIR;
}

}  // namespace orolith::bench
