/*
 * Tests for ExportAsciiFile. Small tiles are written as big-endian 16-bit sample files whose
 * heights are 100 r + k, so each output line's height names the cell it came from. Each conversion
 * is checked against a plain reference loop, and separately for its progress bar, for windows it
 * refuses (which leave the output file as it was), and for output failures, whose messages must
 * name the file.
 */
#include "app/AsciiExport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/Checked.h"
#include "platform/Errors.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"
#include "tests/app/WorkedExampleTile.h"

namespace orolith {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Writes NAME.dem for header with sample(r, k) as heights; returns its path.
template <typename Sample>
std::string WriteSamples(const TempDir& tmp, const DemTileHeader& h, Sample sample) {
  // Row-major from row 1, two bytes per sample with the high byte first; a negative height such as
  // -9999 is written as its 16-bit two's-complement pattern.
  std::string bytes;
  for (int r = 1; r <= h.NumRow; ++r)
    for (int k = 1; k <= h.NumCol; ++k) {
      const auto v = static_cast<std::uint16_t>(sample(r, k));
      bytes += static_cast<char>(v >> 8);
      bytes += static_cast<char>(v & 0xFF);
    }
  // Every call writes to the same name, so within one TempDir a later call replaces an earlier
  // tile.
  WriteFile(tmp / "T.dem", bytes);
  return tmp / "T.dem";
}

DemTileHeader Tile(int rows, int cols) {
  DemTileHeader h;
  h.NumRow = static_cast<std::int16_t>(rows);
  h.NumCol = static_cast<std::int16_t>(cols);
  h.BrackCode = -9999;
  h.UpperLeftLat = 0;
  h.StepLat = -1;  // latitude r - 1
  h.UpperLeftLon = 0;
  h.StepLon = 1;   // longitude k - 1
  return h;
}

// The conversion written the plain way, one formatted line at a time, with
// the counters as the row and column rules describe them.
std::string Reference(const DemTileHeader& h, const SelectionWindow& w, int rowStep, int colStep,
                      const TileSampleStore& store, char sep) {
  std::string out;
  // The counter starts at the step, so the first rowStep rows of the window are skipped. With
  // rowStep 1 from row 1, rows 2, 4, 6… are taken.
  int rowCounter = rowStep;
  // Indices past the tile are clipped to it, so a window one past the far edge reads nothing
  // extra.
  const int lastRow = std::min<int>(w.LastRow, h.NumRow);
  const int lastCol = std::min<int>(w.LastCol, h.NumCol);
  for (int r = w.FirstRow; r <= lastRow; ++r) {
    if (rowCounter != 0) {
      --rowCounter;
      continue;
    }
    rowCounter = rowStep;
    // The column counter restarts on every taken row, so each taken row takes the same columns.
    int colCounter = colStep;
    for (int k = w.FirstCol; k <= lastCol; ++k) {
      if (colCounter != 0) {
        --colCounter;
        continue;
      }
      // The turn is spent before the no-data test, so a no-data sample is dropped without shifting
      // which columns come next.
      colCounter = colStep;
      const std::int16_t z = store.TileSample(h.NumCol, r, k);
      if (z == h.BrackCode) continue;
      const double lat = static_cast<double>(h.UpperLeftLat - static_cast<Extended>(r - 1) * h.StepLat);
      const double lon = static_cast<double>(static_cast<Extended>(k - 1) * h.StepLon + h.UpperLeftLon);
      out += FormatGeneral(lat, sep) + "," + FormatGeneral(lon, sep) + "," + FormatInteger(z) + "\r\n";
    }
  }
  return out;
}

// (r, k) of every line of a Tile() conversion whose heights are 100 r + k.
std::vector<std::pair<int, int>> Taken(const std::string& text) {
  std::vector<std::pair<int, int>> cells;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    // The height follows the line's last comma; stoi stops at the carriage return.
    const int z = std::stoi(text.substr(text.rfind(',', end) + 1, end));
    // k stays below 100 on these tiles, so z / 100 and z % 100 give back r and k, e.g. 402 gives
    // (4, 2).
    cells.emplace_back(z / 100, z % 100);
    at = end + 2;
  }
  return cells;
}

TEST(AsciiExport, TakenSamples) {
  using Cells = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    SelectionWindow window;
    int rowStep, colStep;
    int noDataAt;  // 100 r + k of a no-data sample, or 0
    Cells expected;
  } cases[] = {
      {"steps 1 1 on 6 x 5: same columns every row", {1, 6, 1, 5}, 1, 1, 0,
       {{2, 2}, {2, 4}, {4, 2}, {4, 4}, {6, 2}, {6, 4}}},
      {"steps 1 1 on 6 x 4", {1, 6, 1, 4}, 1, 1, 0, {{2, 2}, {2, 4}, {4, 2}, {4, 4}, {6, 2}, {6, 4}}},
      {"no-data uses its turn", {1, 6, 1, 5}, 1, 1, 402, {{2, 2}, {2, 4}, {4, 4}, {6, 2}, {6, 4}}},
      {"row step 2, every column", {2, 9, 3, 5}, 2, 0, 0,
       {{4, 3}, {4, 4}, {4, 5}, {7, 3}, {7, 4}, {7, 5}}},
      {"last indices one past the tile", {8, 10, 4, 6}, 1, 0, 0, {{9, 4}, {9, 5}}},
      {"window beyond the far side", {20, 30, 1, 5}, 1, 0, 0, {}},
      {"negative column step", {1, 6, 1, 5}, 1, -1, 0, {}},
      {"inverted columns", {1, 6, 4, 2}, 1, 0, 0, {}},
      {"rows inverted by less than the step", {3, 2, 1, 5}, 2, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    DemTileHeader h = Tile(9, 5);
    const std::string dem =
        WriteSamples(tmp, h, [&](int r, int k) { return 100 * r + k == c.noDataAt ? -9999 : 100 * r + k; });
    TileSampleStore store;
    ASSERT_TRUE(store.OpenTileSamples(dem));
    const std::string out = tmp / "out.txt";
    const auto result = ExportAsciiFile(h, c.window, c.rowStep, c.colStep, store, out, nullptr, '.');
    const std::string text = ReadFile(out);
    EXPECT_EQ(Taken(text), c.expected);
    EXPECT_EQ(result.Records, static_cast<int>(c.expected.size()));
    EXPECT_EQ(text, Reference(h, c.window, c.rowStep, c.colStep, store, '.'));
  }
}

// The worked example's geometry on a full-size tile; the file is sparse, so
// it costs no disk and little time.
TEST(AsciiExport, WorkedExampleLines) {
  TempDir tmp;
  const DemTileHeader h = test::WorkedExampleHeader();
  std::filesystem::path dem = tmp.Path() / "T.dem";
  // An empty file resized to 6000 x 4800 samples reads as zeros throughout, so every height is 0.
  WriteFile(dem.string(), "");
  std::filesystem::resize_file(dem, 6000 * 4800 * 2);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(dem.string()));
  const std::string out = tmp / "out.txt";
  // Steps 1 1 from row 1, column 1 take only row 2, column 2.
  ExportAsciiFile(h, {1, 2, 1, 3}, 1, 1, store, out, nullptr, '.');
  EXPECT_EQ(ReadFile(out), "89.9875,-139.9875,0\r\n");
  // This window takes row 6000, column 4800, the tile's last sample; the window's ends lie one
  // past it.
  ExportAsciiFile(h, {5999, 6001, 4799, 4801}, 1, 1, store, out, nullptr, '.');
  EXPECT_EQ(ReadFile(out), "40.0041666666867,-100.004166666683,0\r\n");
  ExportAsciiFile(h, {1, 2, 1, 3}, 1, 1, store, out, nullptr, ',');
  // A comma as decimal separator leaves the fields still joined by commas, so the line holds four
  // commas.
  EXPECT_EQ(ReadFile(out), "89,9875,-139,9875,0\r\n");
}

// The bundled tile (odd steps, a no-data border) against the plain loop.
TEST(AsciiExport, SameBytesAsPlainFormatting) {
  const std::string dir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(TileSamplePath(dir)));
  TempDir tmp;
  const std::string out = tmp / "out.txt";
  for (char sep : {'.', ','})
    for (auto [rowStep, colStep] : {std::pair{1, 0}, {0, 0}, {2, 3}}) {
      SCOPED_TRACE(std::string(1, sep) + " steps " + std::to_string(rowStep) + " " + std::to_string(colStep));
      // One past the tile in both directions, so the tile is 90 x 95.
      const SelectionWindow w{1, 91, 1, 96};  // past the tile by one, as at full extent
      const auto result = ExportAsciiFile(h, w, rowStep, colStep, store, out, nullptr, sep);
      const std::string expected = Reference(h, w, rowStep, colStep, store, sep);
      EXPECT_EQ(ReadFile(out), expected);
      EXPECT_GT(result.Records, 100);
      // The bundled tile's no-data border must not show up as a height in any line.
      EXPECT_EQ(expected.find("-9999"), std::string::npos);
    }
}

TEST(AsciiExport, ProgressRangeAndHiding) {
  TempDir tmp;
  DemTileHeader h = Tile(10, 5);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(WriteSamples(tmp, h, [](int, int) { return 1; })));
  // Records the highest position reported while the bar is shown, to check that the bar is visible
  // during the run and reaches its end.
  struct Seen : ProgressBar {
    int maxPosition = -1;
    void Changed() override {
      if (Visible()) maxPosition = std::max(maxPosition, Position());
    }
  } bar;
  ExportAsciiFile(h, {1, 9, 1, 5}, 2, 0, store, tmp / "out.txt", &bar, '.');
  // Rows 3, 6 and 9 are taken, but the range comes from the window's span divided by the step, not
  // from the count of taken rows.
  EXPECT_EQ(bar.Max(), 4);  // (9 - 1) div 2
  EXPECT_EQ(bar.maxPosition, 4);
  EXPECT_FALSE(bar.Visible());
  // A row step of 0 takes every row, and the bar counts them.
  ExportAsciiFile(h, {1, 9, 1, 5}, 0, 0, store, tmp / "out.txt", &bar, '.');
  EXPECT_EQ(bar.Max(), 8);
  EXPECT_EQ(bar.maxPosition, 8);
  // Every one of the 9 x 5 samples is taken. Latitudes 0 to 8 and longitudes 0 to 4 are one digit
  // each, so each line is 7 bytes.
  EXPECT_EQ(ReadFile(tmp / "out.txt").size(), 9u * 5u * std::string("8,4,1\r\n").size());
  // A last row past the tile does not leave the bar short of its end.
  ExportAsciiFile(h, {1, 11, 1, 5}, 1, 0, store, tmp / "out.txt", &bar, '.');
  // The last row is clipped to the tile's 10 before the range is worked out: (10 - 1) div 1 = 9.
  EXPECT_EQ(bar.Max(), 9);
  EXPECT_EQ(bar.Position(), 9);
  bar.SetVisible(true);
  // The bar is made visible first, so the next check shows that a failed run hides it again.
  EXPECT_THROW(ExportAsciiFile(h, {1, 9, 1, 5}, 1, 0, store, tmp / "no/such/out.txt", &bar, '.'),
               FileError);
  EXPECT_FALSE(bar.Visible());
}

TEST(AsciiExport, RefusedRunsLeaveTheOutputAsItWas) {
  TempDir tmp;
  DemTileHeader h = Tile(9, 5);
  const std::string out = tmp / "out.txt";
  WriteFile(out, "earlier lines\r\n");
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(WriteSamples(tmp, h, [](int, int) { return 1; })));

  try {  // inverted by RowStep rows or more
    // Rows 5 down to 2 are inverted by 3 rows, at least the step of 1, so the run is refused with
    // a message about a negative span.
    ExportAsciiFile(h, {5, 2, 1, 5}, 1, 0, store, out, nullptr, '.');
    ADD_FAILURE() << "inverted window accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(out), "earlier lines\r\n");

  h.NumRow = 10;  // the file holds 9 rows of 5: 90 bytes, 100 needed
  try {
    ExportAsciiFile(h, {1, 9, 1, 5}, 1, 0, store, out, nullptr, '.');
    ADD_FAILURE() << "short sample file accepted";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(tmp / "T.dem"), std::string::npos) << what;
    EXPECT_NE(what.find("holds 90 bytes"), std::string::npos) << what;
    EXPECT_NE(what.find("need 100 bytes"), std::string::npos) << what;
  }
  EXPECT_EQ(ReadFile(out), "earlier lines\r\n");
  EXPECT_THROW(ExportAsciiFile(h, {1, 9, 1, 5}, 1, 0, store, tmp / "new.txt", nullptr, '.'), Error);
  // The sample file is checked before the output is created, so a refused run leaves no new file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(tmp / "new.txt"));
}

TEST(AsciiExport, OutputFailuresNameTheFile) {
  TempDir tmp;
  DemTileHeader h = Tile(9, 5);
  TileSampleStore store;
  ASSERT_TRUE(store.OpenTileSamples(WriteSamples(tmp, h, [](int, int) { return 1; })));
  const std::pair<std::string, std::string> cases[] = {
      {tmp / "missing/out.txt", "Can not create " + tmp / "missing/out.txt" + ": No such file or directory"},
      {"/dev/full", "Can not write /dev/full: No space left on device"},
  };
  for (const auto& [path, message] : cases) {
    try {
      ExportAsciiFile(h, {1, 9, 1, 5}, 1, 0, store, path, nullptr, '.');
      ADD_FAILURE() << path << " accepted";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Output of a few megabytes goes out in several writes; one in the middle
// failing is reported as a full disk is.
TEST(AsciiExport, FailedWriteMidwayNamesTheFile) {
  TempDir tmp;
  const DemTileHeader h = Tile(600, 600);
  TileSampleStore store;
  // Rows 2, 4 … 600 of 600 columns make 180,000 lines of up to about 14 bytes each, enough for
  // several writes.
  ASSERT_TRUE(store.OpenTileSamples(WriteSamples(tmp, h, [](int r, int k) { return r + k; })));
  const std::string out = tmp / "out.txt";
  test::ScriptedCalls calls;
  calls.Fail(test::Call::Write, 2, ENOSPC);
  try {
    ExportAsciiFile(h, {1, 600, 1, 600}, 1, 0, store, out, nullptr, '.');
    ADD_FAILURE() << "failed write not raised";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not write " + out + ": No space left on device");
  }
  // At least two writes were made, so the conversion reached the scripted failure before it
  // raised.
  EXPECT_GE(calls.Made(test::Call::Write), 2);
}

}  // namespace
}  // namespace orolith
