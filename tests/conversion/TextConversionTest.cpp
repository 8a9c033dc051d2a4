// The text conversion: which samples a window and its steps take, the lines
// they make, the bar, and the ways a run can be refused or fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "conversion/Conversion.h"
#include "conversion/TextSink.h"
#include "sources/TileSamples.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileFixture.h"

namespace orolith {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Writes T.dem for header with sample(r, k) as heights; returns its path.
std::string WriteSamples(const TempDir& tmp, const DemTileHeader& h, const std::function<int(int, int)>& sample) {
  WriteFile(tmp / "T.dem", test::SampleFileBytes(h, sample));
  return tmp / "T.dem";
}

// The text conversion of window (its indices) of source with the steps
// given, as the conversion runs it; its failure raised as an Error with its
// last message. The records written.
std::int64_t ExportText(const std::shared_ptr<const TileSet>& source, const SelectionWindow& window, int rowStep,
                        int colStep, const std::string& path, ProgressBar* bar, char separator) {
  const std::atomic<bool> stop{false};
  TextSink sink(path, separator);
  const ConversionPlan plan = PlanConversion(source, Window{{}, window}, TextSteps{rowStep, colStep});
  const ConversionOutcome o = RunConversion(plan, {}, sink, bar, stop);
  if (o.Result != ConversionResult::Written) throw Error(o.Errors.empty() ? "failed" : o.Errors.back());
  return o.Records;
}

// Row r lies at latitude r - 1, column k at longitude k - 1.
DemTileHeader Tile(int rows, int cols) { return test::TileHeaderOf(rows, cols, 0, 0, -1, 1); }

// (r, k) of every line of a Tile() conversion whose heights are 100 r + k.
std::vector<std::pair<int, int>> Taken(const std::string& text) {
  std::vector<std::pair<int, int>> cells;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    const int z = std::stoi(text.substr(text.rfind(',', end) + 1, end));
    cells.emplace_back(z / 100, z % 100);
    at = end + 2;
  }
  return cells;
}

TEST(TextConversion, TakenSamples) {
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
    const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, dem));
    const std::string out = tmp / "out.txt";
    const std::int64_t records = ExportText(reader, c.window, c.rowStep, c.colStep, out, nullptr, '.');
    const std::string text = ReadFile(out);
    EXPECT_EQ(Taken(text), c.expected);
    EXPECT_EQ(records, static_cast<std::int64_t>(c.expected.size()));
    std::string lines;
    for (const auto& [r, k] : c.expected)
      lines += std::to_string(r - 1) + "," + std::to_string(k - 1) + "," + std::to_string(100 * r + k) + "\r\n";
    EXPECT_EQ(text, lines);
  }
}

// The worked example's geometry on a full-size tile; the file is sparse, so
// it costs no disk and little time.
TEST(TextConversion, WorkedExampleLines) {
  TempDir tmp;
  const DemTileHeader h = test::WorkedExampleHeader();
  std::filesystem::path dem = tmp.Path() / "T.dem";
  WriteFile(dem.string(), "");
  std::filesystem::resize_file(dem, 6000 * 4800 * 2);
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, dem.string()));
  const std::string out = tmp / "out.txt";
  ExportText(reader, {1, 2, 1, 3}, 1, 1, out, nullptr, '.');
  EXPECT_EQ(ReadFile(out), "89.9875,-139.9875,0\r\n");
  ExportText(reader, {5999, 6001, 4799, 4801}, 1, 1, out, nullptr, '.');
  EXPECT_EQ(ReadFile(out), "40.0041666666867,-100.004166666683,0\r\n");
  ExportText(reader, {1, 2, 1, 3}, 1, 1, out, nullptr, ',');
  EXPECT_EQ(ReadFile(out), "89,9875,-139,9875,0\r\n");
}

// The bundled tile (odd steps, a no-data border) at full extent: the first,
// the middle and the last line, worked out by hand from the header's decimal
// numbers and the sample file (and as GDAL's XYZ export places them).
TEST(TextConversion, BundledTileLines) {
  const std::string dir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
  DemTileHeader h;
  ReadTileHeader(TileHeaderPath(dir), h);
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, TileSamplePath(dir)));
  TempDir tmp;
  const std::string out = tmp / "out.txt";
  struct Case {
    int rowStep, colStep, records;
    const char* first;   // row 2, column 32: the north-west corner is no-data
    const char* middle;  // the line at index records / 2
    const char* last;
  } cases[] = {
      {1, 0, 2307, "50.1791666666667,6.00416666666656,529", "49.7625000000002,5.85416666666662,281",
       "49.4625000000003,6.09583333333319,409"},
      {0, 0, 4608, "50.1791666666667,6.00416666666656,529", "49.7708333333335,6.26249999999979,329",
       "49.454166666667,6.03749999999988,363"},
      {2, 3, 381, "50.1708333333333,5.97083333333324,485", "49.7708333333335,6.17083333333316,382",
       "49.4708333333336,6.33749999999976,263"},
  };
  for (char sep : {'.', ','})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(1, sep) + " steps " + std::to_string(c.rowStep) + " " + std::to_string(c.colStep));
      const SelectionWindow w{1, 91, 1, 96};  // past the tile by one, as at full extent
      const std::int64_t records = ExportText(reader, w, c.rowStep, c.colStep, out, nullptr, sep);
      EXPECT_EQ(records, c.records);
      std::vector<std::string> lines;
      const std::string text = ReadFile(out);
      for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
      ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.records));
      // Each number keeps its own separator; the fields stay apart by commas.
      auto local = [&](std::string line) {
        if (sep == '.') return line;
        std::string converted;
        for (std::size_t field = 0, at = 0; field < 3; ++field) {
          const std::size_t end = std::min(line.find(',', at), line.size());
          std::string number = line.substr(at, end - at);
          std::replace(number.begin(), number.end(), '.', sep);
          converted += (field ? "," : "") + number;
          at = end + 1;
        }
        return converted;
      };
      EXPECT_EQ(lines.front(), local(c.first));
      EXPECT_EQ(lines[lines.size() / 2], local(c.middle));
      EXPECT_EQ(lines.back(), local(c.last));
      EXPECT_EQ(text.find("-9999"), std::string::npos);
    }
}

TEST(TextConversion, ProgressRangeAndHiding) {
  TempDir tmp;
  DemTileHeader h = Tile(10, 5);
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, WriteSamples(tmp, h, [](int, int) { return 1; })));
  struct Seen : ProgressBar {
    int maxPosition = -1;
    void Changed() override {
      if (Visible()) maxPosition = std::max(maxPosition, Position());
    }
  } bar;
  ExportText(reader, {1, 9, 1, 5}, 2, 0, tmp / "out.txt", &bar, '.');
  EXPECT_EQ(bar.Max(), 4);  // (9 - 1) div 2
  EXPECT_EQ(bar.maxPosition, 4);
  EXPECT_FALSE(bar.Visible());
  // A row step of 0 takes every row, and the bar counts them.
  ExportText(reader, {1, 9, 1, 5}, 0, 0, tmp / "out.txt", &bar, '.');
  EXPECT_EQ(bar.Max(), 8);
  EXPECT_EQ(bar.maxPosition, 8);
  EXPECT_EQ(ReadFile(tmp / "out.txt").size(), 9u * 5u * std::string("8,4,1\r\n").size());
  // A last row past the tile does not leave the bar short of its end.
  ExportText(reader, {1, 11, 1, 5}, 1, 0, tmp / "out.txt", &bar, '.');
  EXPECT_EQ(bar.Max(), 9);
  EXPECT_EQ(bar.Position(), 9);
  bar.SetVisible(true);
  EXPECT_THROW(ExportText(reader, {1, 9, 1, 5}, 1, 0, tmp / "no/such/out.txt", &bar, '.'),
               Error);
  EXPECT_FALSE(bar.Visible());
}

TEST(TextConversion, RefusedRunsLeaveTheOutputAsItWas) {
  TempDir tmp;
  DemTileHeader h = Tile(9, 5);
  const std::string out = tmp / "out.txt";
  WriteFile(out, "earlier lines\r\n");
  const std::string dem = WriteSamples(tmp, h, [](int, int) { return 1; });
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, dem));

  try {  // inverted by RowStep rows or more
    ExportText(reader, {5, 2, 1, 5}, 1, 0, out, nullptr, '.');
    ADD_FAILURE() << "inverted window accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("negative"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(out), "earlier lines\r\n");

  h.NumRow = 10;  // the file holds 9 rows of 5: 90 bytes, 100 needed
  const std::shared_ptr<const TileSet> tooShort(TileSet::SingleTile(h, dem));
  try {
    ExportText(tooShort, {1, 9, 1, 5}, 1, 0, out, nullptr, '.');
    ADD_FAILURE() << "short sample file accepted";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(tmp / "T.dem"), std::string::npos) << what;
    EXPECT_NE(what.find("holds 90 bytes"), std::string::npos) << what;
    EXPECT_NE(what.find("need 100 bytes"), std::string::npos) << what;
  }
  EXPECT_EQ(ReadFile(out), "earlier lines\r\n");
  EXPECT_THROW(ExportText(tooShort, {1, 9, 1, 5}, 1, 0, tmp / "new.txt", nullptr, '.'), Error);
  EXPECT_FALSE(std::filesystem::exists(tmp / "new.txt"));
}

TEST(TextConversion, OutputFailuresNameTheFile) {
  TempDir tmp;
  DemTileHeader h = Tile(9, 5);
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, WriteSamples(tmp, h, [](int, int) { return 1; })));
  const std::pair<std::string, std::string> cases[] = {
      {tmp / "missing/out.txt", "Can not create " + tmp / "missing/out.txt" + ": No such file or directory"},
      {"/dev/full", "Can not write /dev/full: No space left on device"},
  };
  for (const auto& [path, message] : cases) {
    try {
      ExportText(reader, {1, 9, 1, 5}, 1, 0, path, nullptr, '.');
      ADD_FAILURE() << path << " accepted";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Output of a few megabytes goes out in several writes; one in the middle
// failing is reported as a full disk is.
TEST(TextConversion, FailedWriteMidwayNamesTheFile) {
  TempDir tmp;
  const DemTileHeader h = Tile(600, 600);
  const std::shared_ptr<const TileSet> reader(TileSet::SingleTile(h, WriteSamples(tmp, h, [](int r, int k) { return r + k; })));
  const std::string out = tmp / "out.txt";
  test::ScriptedCalls calls;
  calls.Fail(test::Call::Write, 2, ENOSPC);
  try {
    ExportText(reader, {1, 600, 1, 600}, 1, 0, out, nullptr, '.');
    ADD_FAILURE() << "failed write not raised";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Can not write " + out + ": No space left on device");
  }
  EXPECT_GE(calls.Made(test::Call::Write), 2);
}

}  // namespace
}  // namespace orolith
