// A tile set made from the input, loaded and read block by block:
//   uint8: tiles, 1 + n % 4; then for each tile
//     uint8 kind (pair, subdirectory tile, SRTM file), uint8 name letter;
//     a pair or subdirectory: uint8 rows and columns (1 + n % 6), int16
//       no-data code, int8 row and column offset in steps, uint8 jitter (in
//       1/1000 steps, off the lattice beyond 10), uint8 step choice, uint8
//       bytes cut from the samples, then the samples;
//     an SRTM file: 7 name bytes, uint8 size choice (sparse, read as zeros);
//   then three blocks: int16 row, int16 column, uint8 rows, columns and
//   strides.
// Checked besides crashes: a set that loads places every tile in its box in
// name order, every block reads as the rule says sample by sample, and the
// tiles' files are never changed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sources/TileSet.h"
#include "sources/TileSetReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"

using namespace orolith;

namespace {

struct Written {
  std::string samplePath;
  std::string bytes;  // what was written; empty for a sparse SRTM file
};

std::string HeaderText(int rows, int cols, int code, double lat, double lon, double step) {
  char text[512];
  std::snprintf(text, sizeof text,
                "NROWS %d\nNCOLS %d\nBANDGAPBYTES 0\nNODATA %d\nULXMAP %.17g\nULYMAP %.17g\nXDIM %.17g\nYDIM %.17g\n",
                rows, cols, code, lon, lat, step, step);
  return text;
}

// The sample a block must hold at box row r, column c: the first tile in
// name order with a height there, else the set's no-data code.
std::int16_t Expected(const TileSet& set, const std::vector<std::string>& bytes, std::int64_t r, std::int64_t c) {
  const DemTileHeader& box = set.Box();
  c = set.BoxColumn(c);
  if (r < 0 || r >= box.NumRow || c < 0) return box.BrackCode;
  for (std::size_t i = 0; i < set.Tiles().size(); ++i) {
    const SetTile& t = set.Tiles()[i];
    const std::int64_t tr = r - t.Row, tc = c - t.Col;
    if (tr < 0 || tr >= t.Header.NumRow || tc < 0 || tc >= t.Header.NumCol) continue;
    const std::size_t at = 2 * static_cast<std::size_t>(tr * t.Header.NumCol + tc);
    const std::string& b = bytes[i];
    const auto s = static_cast<std::int16_t>(
        at + 1 < b.size() ? static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) << 8 |
                                                        static_cast<unsigned char>(b[at + 1]))
                          : 0);
    if (s != t.Header.BrackCode) return s;
  }
  return box.BrackCode;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietDialogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::Bytes in(data, size);
  const std::string dir = fuzz::ScratchDir() + "/SET";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);

  std::vector<Written> written;
  const int tiles = 1 + in.Take<std::uint8_t>() % 4;
  for (int n = 0; n < tiles; ++n) {
    const int kind = in.Take<std::uint8_t>() % 3;
    const std::string name(1, static_cast<char>('A' + in.Take<std::uint8_t>() % 26));
    if (kind == 2) {
      std::string srtm;
      for (int i = 0; i < 7; ++i) srtm += static_cast<char>(in.Take<std::uint8_t>() % 96 + 32);
      if (srtm.find('/') != std::string::npos) continue;
      static const off_t kSizes[] = {2 * 1201 * 1201, 2 * 3601 * 3601, 2 * 1201 * 1201 - 2, 0};
      const std::string path = dir + "/" + srtm + ".hgt";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::ftruncate(fd, kSizes[in.Take<std::uint8_t>() % 4]) != 0 || ::close(fd) != 0)
        fuzz::Fail("cannot write an SRTM file");
      written.push_back({path, ""});
      continue;
    }
    const int rows = 1 + in.Take<std::uint8_t>() % 6, cols = 1 + in.Take<std::uint8_t>() % 6;
    const int code = in.Take<std::int16_t>();
    const int rowOffset = in.Take<std::int8_t>(), colOffset = in.Take<std::int8_t>();
    const int jitter = in.Take<std::uint8_t>();
    const double step = in.Take<std::uint8_t>() % 4 == 0 ? 0.5000001 : 0.5;
    const std::size_t cut = in.Take<std::uint8_t>() % 4;
    const double lat = 10 - rowOffset * 0.5, lon = 20 + (colOffset + jitter / 1000.0) * 0.5;
    std::string samples(in.Rest().substr(0, 2 * static_cast<std::size_t>(rows * cols)));
    in = fuzz::Bytes(data + (size - in.Left()) + samples.size(), in.Left() - samples.size());
    samples.resize(samples.size() - std::min(cut, samples.size()));
    std::string base = dir + "/" + name;
    if (kind == 1) {
      fs::create_directories(base);
      base += "/" + name;
    }
    if (fs::exists(base + ".hdr")) continue;
    fuzz::WriteBytes(base + ".hdr", HeaderText(rows, cols, code, lat, lon, step));
    fuzz::WriteBytes(base + ".dem", samples);
    written.push_back({base + ".dem", samples});
  }

  std::shared_ptr<const TileSet> set;
  try {
    set = DiscoverTileSet(dir);
  } catch (const Error&) {
    return 0;  // refused whole
  }
  if (!set) return 0;
  const DemTileHeader& box = set->Box();
  if (box.NumRow < 1 || box.NumCol < 1 || box.NumRow > kMaxSetSide || box.NumCol > kMaxSetSide)
    fuzz::Fail("a box without samples or too large was accepted");
  std::vector<std::string> bytes;
  for (std::size_t i = 0; i < set->Tiles().size(); ++i) {
    const SetTile& t = set->Tiles()[i];
    if (i > 0 && set->Tiles()[i - 1].Name > t.Name) fuzz::Fail("the tiles are not in name order");
    if (t.Row < 0 || t.Col < 0 || t.Row + t.Header.NumRow > box.NumRow || t.Col + t.Header.NumCol > box.NumCol)
      fuzz::Fail("a tile lies outside the box");
    const auto w = std::find_if(written.begin(), written.end(),
                                [&](const Written& x) { return x.samplePath == t.SamplePath; });
    bytes.push_back(w == written.end() ? fuzz::ReadBytes(t.SamplePath) : w->bytes);
  }

  TileSetReader reader(set);
  for (int b = 0; b < 3; ++b) {
    SampleBlock block;
    block.Row = in.Take<std::int16_t>() % 2500;
    block.Col = in.Take<std::int16_t>() % 2500;
    block.Rows = 1 + in.Take<std::uint8_t>() % 8;
    block.Cols = 1 + in.Take<std::uint8_t>() % 8;
    block.RowStride = 1 + in.Take<std::uint8_t>() % 3;
    block.ColStride = 1 + in.Take<std::uint8_t>() % 3;
    std::vector<std::int16_t> out(static_cast<std::size_t>(block.Rows * block.Cols));
    try {
      reader.Read(block, out.data());
    } catch (const Error&) {
      continue;  // a tile that cannot be opened or read says so
    }
    for (std::int64_t i = 0; i < block.Rows; ++i)
      for (std::int64_t j = 0; j < block.Cols; ++j)
        if (out[static_cast<std::size_t>(i * block.Cols + j)] !=
            Expected(*set, bytes, block.Row + i * block.RowStride, block.Col + j * block.ColStride))
          fuzz::Fail("a block differs from its tiles");
  }
  (void)reader.Close();
  for (const Written& w : written)
    if (!w.bytes.empty() && fuzz::ReadBytes(w.samplePath) != w.bytes) fuzz::Fail("reading changed a tile");
  return 0;
}
