// Every conversion writes, for a tile and for tile sets, exactly the bytes
// it wrote before the conversions shared one pipeline: a table of windows
// and formats, each output's digest held against the one recorded then.
// Run with OROLITH_RECORD_DIGESTS=1 to print the table's digests instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/TileEdges.h"
#include "conversion/Conversion.h"
#include "conversion/SurferGridSink.h"
#include "conversion/TextSink.h"
#include "conversion/gdal/RasterSink.h"
#include "platform/NumberFormat.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileGenerator.h"
#include "tests/support/TileSetGenerator.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Converts three sources (the bundled tile, the same heights cut into a set, and a generated set
// round the globe) through each of their windows into each of the nine output kinds, and compares
// each output directory's digest with the table in OutputDigests.inc, keyed "source/window/kind".
// Convert builds the request and picks a sink per kind, RunConversion writes the file, and
// DirectoryDigest chains Fnv1a over every file's name and bytes in sorted order, blanking the
// netCDF history value first. With OROLITH_RECORD_DIGESTS set, the loop prints each key and digest
// in the initializer form the table holds, instead of comparing.
std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t h = 14695981039346656037ull) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Reads the four bytes from at as one unsigned value, most significant byte first; the caller
// keeps at + 4 within the string, as WithoutNetcdfHistory does by checking at + 16 first.
std::uint32_t BigEndian32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// GDAL writes into a netCDF file's "history" attribute when and under which
// (staged) name it was made: those characters are blanked before hashing.
std::string WithoutNetcdfHistory(std::string bytes) {
  const std::string name = std::string("\0\0\0\7history\0", 12);
  // Only the first "history" followed by a zero byte is found; from there, at + 12 holds the
  // character count and at + 16 the characters.
  const std::size_t at = bytes.find(std::string("history\0", 8));
  // A file without that name, or too short to hold the count after it, is hashed unchanged.
  if (at == std::string::npos || at + 16 > bytes.size()) return bytes;
  (void)name;
  const std::size_t count = BigEndian32(bytes, at + 12);  // NC_CHAR count after the type
  const std::size_t value = at + 16;
  // For a count of 40, bytes at + 16 to at + 55 become '#'; a count that would run past the end
  // leaves every byte as it was.
  if (value + count <= bytes.size()) std::fill(bytes.begin() + value, bytes.begin() + value + count, '#');
  return bytes;
}

// The files of a directory, by name, each hashed.
std::uint64_t DirectoryDigest(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  // Sorting by path makes the digest independent of the order in which the directory yields its
  // entries.
  std::sort(files.begin(), files.end());
  std::uint64_t h = 14695981039346656037ull;
  for (const fs::path& f : files) {
    std::string bytes = ReadFile(f.string());
    if (f.extension() == ".nc") bytes = WithoutNetcdfHistory(bytes);
    // The name is hashed before the bytes, so a renamed file, or any extra file written beside the
    // output, changes the digest; that is why each case writes into a directory of its own.
    h = Fnv1a(f.filename().string(), h);
    h = Fnv1a(bytes, h);
  }
  return h;
}

// The three text kinds differ only in the TextSteps that Convert sets; each other kind picks its
// own sink.
enum class Kind { Text00, Text11, Text20, Grid, GTiff, COG, AAIGrid, GS7BG, NetCdf };
constexpr Kind kKinds[] = {Kind::Text00, Kind::Text11, Kind::Text20, Kind::Grid, Kind::GTiff,
                           Kind::COG,    Kind::AAIGrid, Kind::GS7BG,  Kind::NetCdf};

// These names form the last part of each recorded key, so renaming one leaves its recorded digests
// unmatched.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Text00: return "text-0-0";
    case Kind::Text11: return "text-1-1";
    case Kind::Text20: return "text-2-0";
    case Kind::Grid: return "grid";
    case Kind::GTiff: return "GTiff";
    case Kind::COG: return "COG";
    case Kind::AAIGrid: return "AAIGrid";
    case Kind::GS7BG: return "GS7BG";
    case Kind::NetCdf: return "netCDF";
  }
  return "";
}

const char* Extension(Kind k) {
  switch (k) {
    case Kind::Text00: case Kind::Text11: case Kind::Text20: return ".txt";
    case Kind::Grid: case Kind::GS7BG: return ".grd";
    case Kind::GTiff: case Kind::COG: return ".tif";
    case Kind::AAIGrid: return ".asc";
    case Kind::NetCdf: return ".nc";
  }
  return "";
}

// Runs one conversion of source's window given by edges into path.
void Convert(Kind kind, const std::shared_ptr<const TileSet>& source, const Edges<float>& edges,
             const std::string& path) {
  // Nothing sets this flag, so a run is never stopped midway.
  const std::atomic<bool> never{false};
  ConversionRequest request{source, edges, std::nullopt, {}};
  std::unique_ptr<Sink> sink;
  switch (kind) {
    case Kind::Text00: case Kind::Text11: case Kind::Text20: {
      // Text00 gives steps (0, 0), Text11 gives (1, 1) and Text20 gives (2, 0).
      const int rowStep = kind == Kind::Text00 ? 0 : kind == Kind::Text11 ? 1 : 2;
      const int colStep = kind == Kind::Text11 ? 1 : 0;
      request.Steps = TextSteps{rowStep, colStep};
      sink = std::make_unique<TextSink>(path);
      break;
    }
    case Kind::Grid:
      sink = std::make_unique<SurferGridSink>(path);
      break;
    default: {
      // Every kind not handled above arrives here; NetCdf falls through to "netCDF" at the end of
      // the chain.
      const char* driver = kind == Kind::GTiff ? "GTiff" : kind == Kind::COG ? "COG"
                           : kind == Kind::AAIGrid ? "AAIGrid" : kind == Kind::GS7BG ? "GS7BG" : "netCDF";
      sink = std::make_unique<RasterSink>(RasterExportRequest{path, driver, {}});
    }
  }
  const ConversionOutcome o = RunConversion(request, *sink, nullptr, never);
  // Errors are reported without ending the test, so a digest is still taken of whatever was
  // written.
  for (const std::string& e : o.Errors) ADD_FAILURE() << e;
}

std::shared_ptr<const TileSet> LoadTile(const std::string& dir) {
  // A directory that discovery recognises as a set is loaded as one; otherwise it is read as a
  // single tile from its header and sample file.
  if (std::shared_ptr<const TileSet> set = DiscoverTileSet(dir)) return set;
  DemTileHeader header;
  ReadTileHeader(TileHeaderPath(dir), header);
  return TileSet::SingleTile(header, TileSamplePath(dir));
}

// A window: the edges typed into the loaded source's edits (null: its own).
struct WindowCase {
  const char* Name;
  float North, South, West, East;  // NaN: the source's own edge
};

// Starts from the edges the loaded source would show and overrides only the fields the window
// gives; "inner", for example, replaces all four, passing 50.0 through WrittenEdgeValue with the
// loaded north edge's setup.
Edges<float> EdgesFor(const TileSet& source, const WindowCase& w) {
  const TileEdgeSetup loaded = EdgesForTile(source.Box(), source.Wraps());
  Edges<float> e = loaded.Values();
  if (!std::isnan(w.North)) e.North = WrittenEdgeValue(loaded.North, w.North);
  if (!std::isnan(w.South)) e.South = WrittenEdgeValue(loaded.South, w.South);
  if (!std::isnan(w.West)) e.West = WrittenEdgeValue(loaded.West, w.West);
  if (!std::isnan(w.East)) e.East = WrittenEdgeValue(loaded.East, w.East);
  return e;
}

// NaN marks an edge to keep, so that no number can be mistaken for that mark.
constexpr float kOwn = NAN;

struct SourceCase {
  const char* Name;
  std::vector<WindowCase> Windows;
};

class OutputIdentity : public ::testing::Test {
 protected:
  // Text output writes numbers with this separator, so fixing it keeps the text digests from
  // depending on a separator set elsewhere.
  void SetUp() override { SetDecimalSeparator('.'); }

  // The sources: the bundled tile; the same heights cut into six tiles of
  // a set; a set round the globe at one degree.
  std::shared_ptr<const TileSet> Source(const std::string& name) {
    if (name == "tile") return LoadTile(std::string(OROLITH_SAMPLES_DIR) + "/LUX30");
    if (name == "split") {
      const std::string tileDir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
      DemTileHeader h;
      ReadTileHeader(TileHeaderPath(tileDir), h);
      const std::string bytes = ReadFile(TileSamplePath(tileDir));
      const std::string dir = tmp / "split";
      fs::create_directory(dir);
      // One cut at 40 and two at 30 and 70 give the six tiles as 2 by 3.
      bench::WriteSplitTile(dir, h, [&](int r, int k) {
        // Samples are big-endian 16-bit signed values, with row r and column k counted from 1;
        // with NumCol 100, r 2 and k 3 give 2 × (100 + 2) = 204, so the high byte is at 204 and
        // the low byte at 205.
        const std::size_t at = 2 * (static_cast<std::size_t>(h.NumCol) * (r - 1) + (k - 1));
        return static_cast<int>(static_cast<std::int16_t>(
            static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                       static_cast<unsigned char>(bytes[at + 1]))));
      }, {40}, {30, 70});
      return LoadTile(dir);
    }
    // Any name other than "tile" or "split" builds the globe set.
    const std::string dir = tmp / "globe";
    fs::create_directory(dir);
    // For non-negative r and c the heights run from -50 to 849; r 1 and c 1 give 48 - 50 = -2.
    bench::WriteGlobalSet(dir, 1.0, [](int r, int c) { return (r * 37 + c * 11) % 900 - 50; });
    return LoadTile(dir);
  }

  TempDir tmp;
};

// Recorded from the conversions as they were before they shared one
// pipeline; "source/window/kind" -> digest.
const std::map<std::string, std::uint64_t>& Recorded() {
  // Built once, on the first call; each entry has the form that record mode prints.
  static const std::map<std::string, std::uint64_t> digests{
#include "tests/conversion/gdal/OutputDigests.inc"
  };
  return digests;
}

TEST_F(OutputIdentity, EveryFormatWritesTheBytesItWroteBefore) {
  // The "one-row" window's north and south lie 0.01 degrees apart, and "dateline" runs east to
  // 195.5, beyond 180.
  const std::vector<SourceCase> sources{
      {"tile",
       {{"whole", kOwn, kOwn, kOwn, kOwn},
        {"inner", 50.0f, 49.6f, 5.9f, 6.3f},
        {"beyond", 50.6f, 49.9f, 5.5f, 6.0f},
        {"one-row", 49.8f, 49.79f, 6.0f, 6.2f}}},
      {"split", {{"whole", kOwn, kOwn, kOwn, kOwn}, {"across", 49.95f, 49.7f, 5.95f, 6.35f}}},
      {"globe", {{"dateline", 20.5f, -10.5f, 170.5f, 195.5f}, {"north", 89.0f, 60.0f, -20.0f, 20.0f}}},
  };
  const bool record = std::getenv("OROLITH_RECORD_DIGESTS") != nullptr;
  for (const SourceCase& s : sources) {
    const std::shared_ptr<const TileSet> source = Source(s.Name);
    for (const WindowCase& w : s.Windows) {
      const Edges<float> edges = EdgesFor(*source, w);
      for (Kind kind : kKinds) {
        const std::string key = std::string(s.Name) + "/" + w.Name + "/" + KindName(kind);
        // Hashing the key gives each case a fresh directory, so DirectoryDigest sees only the
        // files of that case.
        const fs::path dir = tmp.Path() / ("out-" + std::to_string(std::hash<std::string>{}(key)));
        fs::create_directory(dir);
        Convert(kind, source, edges, (dir / (std::string("out") + Extension(kind))).string());
        const std::uint64_t digest = DirectoryDigest(dir);
        if (record) {
          std::printf("{\"%s\", 0x%016" PRIx64 "ull},\n", key.c_str(), digest);
          // Record mode skips the comparison, so keys missing from the table do not fail while the
          // table is being made.
          continue;
        }
        const auto it = Recorded().find(key);
        // ASSERT ends the whole test at the first key missing from the table.
        ASSERT_NE(it, Recorded().end()) << key << " was not recorded";
        EXPECT_EQ(it->second, digest) << key;
      }
    }
  }
}

}  // namespace
}  // namespace orolith
