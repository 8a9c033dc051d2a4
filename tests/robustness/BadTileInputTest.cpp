// Tiles that are broken in every way a download or a hand edit breaks them,
// driven through the main window as the user meets them. Each row says what
// the user must be told and proves that nothing was lost: the tile's files
// are unchanged, nothing is created beside them, and an existing text output
// keeps its content when a conversion is refused. The same inputs given to
// orolith-convert end with the message on standard error and exit status 1.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "sources/TileHeader.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/ToolRunner.h"

namespace orolith {
namespace {

namespace fs = std::filesystem;

using test::kSampleTileDir;

const std::string kTool = OROLITH_CONVERT_TOOL;

std::string SampleHeader() { return test::ReadFile(kSampleTileDir + "/LUX30.hdr"); }

// The sample tile's header with one line replaced (the key word at its start).
std::string HeaderWith(const std::string& key, const std::string& newLine) {
  std::string text = SampleHeader();
  const std::size_t at = text.find(key);
  const std::size_t end = text.find('\n', at);
  return text.replace(at, end - at, newLine);
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ByteRamp() {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

class BadInputWindow : public test::WindowFixture<> {
 protected:
  // A tile directory NAME holding NAME.hdr and, when given, NAME.dem.
  std::string MakeTile(const std::string& name, const std::string& header,
                       const std::optional<std::string>& samples) {
    const std::string dir = tmp / name;
    fs::create_directories(dir);
    test::WriteFile(dir + "/" + name + ".hdr", header);
    if (samples) test::WriteFile(dir + "/" + name + ".dem", *samples);
    return dir;
  }
};

// --- headers -------------------------------------------------------------

struct BadHeader {
  const char* name;
  std::function<std::string()> text;
  // What the header scan says (after the file's name); empty: the scan takes
  // the numbers and the load fails later, in the spin edits' arithmetic,
  // where the tool reports loadMessage.
  std::string scanMessage;
  std::string loadMessage = "";
};

const std::vector<BadHeader>& BadHeaders() {
  static const std::vector<BadHeader> rows = {
      {"Empty", [] { return std::string(); }, ": the file ends before the letter S"},
      {"BinaryBytes", ByteRamp, ": \"TUVWXYZ[\\]^_`abcdefghijklmnopqrs\" is not an integer"},
      {"AllNul", [] { return std::string(512, '\0'); }, ": the file ends before the letter S"},
      {"NulFilledTail",
       [] {
         const std::string h = SampleHeader();
         return h.substr(0, h.find("NBANDS")) + std::string(300, '\0');
       },
       ": the file ends before the letter G"},
      {"LowerCaseKeyWords", [] { return Lowered(SampleHeader()); }, ": the file ends before the letter S"},
      {"OnlyLowerCaseCounts", [] { return std::string("nrows 90\nncols 95\n"); }, ": the file ends before the letter S"},
      {"ColonAfterKeyWord", [] { return HeaderWith("NROWS", "NROWS: 90"); }, ": \":\" is not an integer"},
      {"ColonAfterSecondKeyWord", [] { return HeaderWith("NCOLS", "NCOLS: 95"); }, ": \":\" is not an integer"},
      {"RowsAbove16Bits", [] { return HeaderWith("NROWS", "NROWS 40000"); },
       ": NROWS 40000 lies outside -32768..32767"},
      {"ColsBelow16Bits", [] { return HeaderWith("NCOLS", "NCOLS -32769"); },
       ": NCOLS -32769 lies outside -32768..32767"},
      {"NoDataAbove16Bits", [] { return HeaderWith("NODATA", "NODATA 70000"); },
       ": NODATA 70000 lies outside -32768..32767"},
      {"NoDataBelow16Bits", [] { return HeaderWith("NODATA", "NODATA -40000"); },
       ": NODATA -40000 lies outside -32768..32767"},
      {"ZeroRows", [] { return HeaderWith("NROWS", "NROWS 0"); }, ": NROWS 0 is not positive"},
      {"NegativeRows", [] { return HeaderWith("NROWS", "NROWS -5"); }, ": NROWS -5 is not positive"},
      {"ZeroCols", [] { return HeaderWith("NCOLS", "NCOLS 0"); }, ": NCOLS 0 is not positive"},
      {"NegativeCols", [] { return HeaderWith("NCOLS", "NCOLS -95"); }, ": NCOLS -95 is not positive"},
      {"ZeroStep", [] { return HeaderWith("XDIM", "XDIM 0"); }, ": XDIM is 0"},
      {"ZeroStepWithDecimals", [] { return HeaderWith("XDIM", "XDIM 0.0"); }, ": XDIM is 0"},
      {"CommaInAStep", [] { return HeaderWith("XDIM", "XDIM 0,00833333333333"); }, ": \"0,00833333333333\" is not a number"},
      {"EndsAfterLastKeyWord", [] { return HeaderWith("YDIM", "YDIM"); }, ": YDIM is 0"},
      {"EndsRightAfterTheLastM",
       [] {
         const std::string h = SampleHeader();
         return h.substr(0, h.rfind('M') + 1);
       },
       ": YDIM is 0"},
      {"HugeStep", [] { return HeaderWith("YDIM", "YDIM 1e300"); }, "", "Floating point overflow"},
      {"StepBeyondDouble", [] { return HeaderWith("XDIM", "XDIM 1e999"); }, ": \"1e999\" is not a number"},
      {"NaNStep", [] { return HeaderWith("YDIM", "YDIM nan"); }, ": \"nan\" is not a number"},
      {"InfiniteStep", [] { return HeaderWith("XDIM", "XDIM inf"); }, ": \"inf\" is not a number"},
  };
  return rows;
}

// Test names and failure messages show the row by its name.
void PrintTo(const BadHeader& row, std::ostream* os) { *os << row.name; }

class BadHeaderWindow : public BadInputWindow, public ::testing::WithParamInterface<BadHeader> {};

// The header scan refuses with a message naming the file; the window, whose
// tile load shows no box, falls back to its look without a tile.
TEST_P(BadHeaderWindow, IsRefusedAndTheTileLeftAlone) {
  const BadHeader& row = GetParam();
  const std::string text = row.text();
  const std::string dir = MakeTile("BAD", text, std::nullopt);
  const std::string path = dir + "/BAD.hdr";

  DemTileHeader header;
  if (row.scanMessage.empty()) {
    EXPECT_NO_THROW(ReadTileHeader(path, header));
  } else {
    try {
      ReadTileHeader(path, header);
      ADD_FAILURE() << "the scan took the header";
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), path + row.scanMessage);
    }
  }

  // Loaded over a good tile, with a text output chosen: the tile's controls
  // go, the output stays chosen.
  LoadTile(kSampleTileDir);
  ASSERT_TRUE(TileShown());
  const std::string chosen = tmp / "chosen.txt";
  dialogs.saveAnswers.push_back(chosen);
  form.Saveas1Click();
  ASSERT_EQ(form.windowTitle().toStdString(), "Orolith-" + chosen);
  LoadTile(dir);
  EXPECT_FALSE(test::AnyTileControlShown(form));
  EXPECT_EQ(form.Label1->Caption(), "");
  EXPECT_EQ(form.Label2->Caption(), "");
  EXPECT_EQ(form.StatusPanel(1), "");
  EXPECT_EQ(form.windowTitle(), "Orolith");
  EXPECT_EQ(form.StatusPanel(0).toStdString(), chosen);
  EXPECT_TRUE(form.ToASCII->isEnabled());
  EXPECT_TRUE(dialogs.Boxes().empty());

  EXPECT_EQ(test::ReadFile(path), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no NAME.dem made

  // A good tile loads again afterwards.
  LoadTile(kSampleTileDir);
  EXPECT_TRUE(TileShown());
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 90 and Cols 95");

  const std::string out = tmp / "out.txt";
  test::WriteFile(out, "an earlier output\r\n");
  for (const char* option : {"--text", "--grid"}) {
    const test::ToolRun run = test::RunTool(kTool, {option, out, dir});
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err, "orolith-convert: " + (row.scanMessage.empty() ? row.loadMessage : path + row.scanMessage) + "\n")
        << option;
  }
  EXPECT_EQ(test::ReadFile(out), "an earlier output\r\n");
  EXPECT_EQ(test::ReadFile(path), text);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadHeaderWindow, ::testing::ValuesIn(BadHeaders()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- sample files, tile directories and outputs --------------------------

enum class Place { Tile, MissingTileDirectory, OutputUnderAFile };

struct BadSamples {
  const char* name;
  // The sample file's bytes; nothing: no NAME.dem at all.
  std::function<std::optional<std::string>()> samples;
  Place place;
  // The error box of the text conversion, and of the grid conversion. A
  // text that ends in "..." is matched up to those dots.
  std::string textMessage;
  std::string gridMessage;
  // What orolith-convert says for both when it differs from the window (it
  // reads the header from the directory it is given).
  std::string toolMessage = "";
};

std::optional<std::string> SampleBytes() { return test::ReadFile(kSampleTileDir + "/LUX30.dem"); }

const std::vector<BadSamples>& BadSampleRows() {
  static const std::vector<BadSamples> rows = {
      {"EmptySampleFile", [] { return std::optional<std::string>(""); }, Place::Tile, "Can not open file",
       "Can not open file"},
      {"OddNumberOfBytes", [] { return std::optional<std::string>(SampleBytes()->substr(0, 17099)); }, Place::Tile,
       "The sample file <dem> is too short: it holds 17099 bytes, but 90 rows of 95 samples need 17100 bytes",
       "The sample file <dem> is too short: it holds 17099 bytes, but 90 rows of 95 samples need 17100 bytes"},
      {"FewerBytesThanTheHeaderSays", [] { return std::optional<std::string>(SampleBytes()->substr(0, 9500)); },
       Place::Tile,
       "The sample file <dem> is too short: it holds 9500 bytes, but 90 rows of 95 samples need 17100 bytes",
       "The sample file <dem> is too short: it holds 9500 bytes, but 90 rows of 95 samples need 17100 bytes"},
      {"MissingSampleFile", [] { return std::optional<std::string>(); }, Place::Tile, "Can not open file",
       "Can not open file"},
      {"MissingTileDirectory", SampleBytes, Place::MissingTileDirectory, "Can not open file", "Can not open file",
       "Can not open <gone>/GONE.hdr: No such file or directory"},
      {"OutputInADirectoryThatCannotBeWritten", SampleBytes, Place::OutputUnderAFile,
       "Can not create <out>: Not a directory", "Error Grid Initialization\nCan not create <out>: Not a directory"},
  };
  return rows;
}

std::string Expand(std::string text, const std::string& dem, const std::string& out, const std::string& gone = "") {
  for (auto [key, value] : {std::pair<std::string, std::string>{"<dem>", dem}, {"<out>", out}, {"<gone>", gone}})
    if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

void PrintTo(const BadSamples& row, std::ostream* os) { *os << row.name; }

class BadSamplesWindow : public BadInputWindow, public ::testing::WithParamInterface<BadSamples> {};

// Both conversions end with their error box and give the window back; the
// tile is not touched and no sample file is created. Both outputs keep what
// they held, and nothing is left beside them.
TEST_P(BadSamplesWindow, ConversionsSayWhyAndLoseNothing) {
  const BadSamples& row = GetParam();
  const std::optional<std::string> samples = row.samples();
  const std::string dir = MakeTile("TILE", SampleHeader(), samples);
  const std::string dem = dir + "/TILE.dem";
  LoadTile(dir);
  ASSERT_TRUE(TileShown());

  std::string tileDir = dir;
  if (row.place == Place::MissingTileDirectory) {
    tileDir = tmp / "GONE";  // the tree moved on to a directory that is not there
    form.DOTree->SetDirectory(QString::fromStdString(tileDir));
  }
  std::string outDir = tmp.Path().string();
  const std::string blocker = tmp / "blocker";
  if (row.place == Place::OutputUnderAFile) {
    // A path below a regular file cannot be created, not even by root.
    test::WriteFile(blocker, "a file, not a directory");
    outDir = blocker;
  }
  const std::string textOut = outDir + "/out.txt";
  const std::string gridOut = outDir + "/out.grd";
  if (row.place != Place::OutputUnderAFile) {
    test::WriteFile(textOut, "an earlier output\r\n");
    test::WriteFile(gridOut, "an earlier grid");
  }

  ConvertToText(textOut);
  ASSERT_EQ(dialogs.Errors(), std::vector<std::string>{Expand(row.textMessage, dem, textOut)});
  EXPECT_TRUE(Unlocked());

  ASSERT_TRUE(ConvertToGrid(gridOut));
  ASSERT_EQ(dialogs.Errors().size(), 2u);
  EXPECT_EQ(dialogs.Errors()[1], Expand(row.gridMessage, dem, gridOut));
  EXPECT_TRUE(Unlocked());

  // Outputs that are not there yet are not made either.
  const std::string newText = outDir + "/new.txt", newGrid = outDir + "/new.grd";
  ConvertToText(newText);
  ASSERT_TRUE(ConvertToGrid(newGrid));
  ASSERT_EQ(dialogs.Errors().size(), 4u);
  EXPECT_EQ(dialogs.Errors()[2], Expand(row.textMessage, dem, newText));
  EXPECT_EQ(dialogs.Errors()[3], Expand(row.gridMessage, dem, newGrid));
  EXPECT_FALSE(fs::exists(newText));
  EXPECT_FALSE(fs::exists(newGrid));
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(dialogs.Beeps(), 0);

  // The tool, on the directory the tree shows, with the same outputs; its
  // preview (a picture of the samples) says what the text conversion says.
  for (const auto& [option, out, message] :
       {std::tuple<std::string, std::string, std::string>{"--text", textOut, row.textMessage},
        {"--grid", gridOut, row.gridMessage}}) {
    const test::ToolRun run = test::RunTool(kTool, {option, out, tileDir});
    EXPECT_EQ(run.status, 1) << option;
    const std::string expected = row.toolMessage.empty() ? message : row.toolMessage;
    EXPECT_EQ(run.err, "orolith-convert: " + Expand(expected, dem, out, tileDir) + "\n") << option;
  }
  const std::string png = outDir + "/preview.png";
  const test::ToolRun preview = test::RunTool(kTool, {"--preview", png, tileDir});
  EXPECT_EQ(preview.status, 1);
  const std::string expected = row.toolMessage.empty() ? row.textMessage : row.toolMessage;
  EXPECT_EQ(preview.err, "orolith-convert: " + Expand(expected, dem, png, tileDir) + "\n");
  EXPECT_FALSE(fs::exists(png));

  // Nothing lost.
  EXPECT_EQ(test::ReadFile(dir + "/TILE.hdr"), SampleHeader());
  if (samples) {
    EXPECT_EQ(test::ReadFile(dem), *samples);
  } else {
    EXPECT_FALSE(fs::exists(dem));
  }
  if (row.place == Place::MissingTileDirectory) {
    EXPECT_FALSE(fs::exists(tileDir));
  }
  if (row.place == Place::OutputUnderAFile) {
    EXPECT_EQ(test::ReadFile(blocker), "a file, not a directory");
  } else {
    EXPECT_EQ(test::ReadFile(textOut), "an earlier output\r\n");
    EXPECT_EQ(test::ReadFile(gridOut), "an earlier grid");
    EXPECT_EQ(std::distance(fs::directory_iterator(outDir), {}), 3);  // the tile's directory and the two outputs
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadSamplesWindow, ::testing::ValuesIn(BadSampleRows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orolith
