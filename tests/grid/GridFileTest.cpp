// The file layout, creation, the two access modes and the header.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "tests/grid/GridTestSupport.h"
#include "grid/GridFile.h"
#include "platform/Checked.h"
#include "tests/support/ScriptedCalls.h"
#include "tests/support/ScriptedDialogs.h"

namespace orolith {

namespace {

using namespace gridtest;
using orolith::test::ReadFile;
using orolith::test::TempDir;
using orolith::test::WriteFile;

// The raw 32-bit word a blank node holds in the file, compared as bits instead of as a float.
constexpr std::uint32_t BlankBits = 0x7EFFFFEEu;

// A grid created with GSGridInit in a fresh directory.
struct NewGrid {
  // Declared before grid, so it is destroyed after it and the directory still exists while the
  // grid is torn down.
  TempDir dir;
  GridFile grid;
  std::string path;

  NewGrid(int cols, int rows, bool mapped = false, const std::string& name = "g.grd") {
    path = dir / name;
    grid.GridName = path;
    // X grows by 1 and Y by 2 per node, so a 2x2 grid spans X 10 to 11 and Y 20 to 22. A single
    // column or row keeps the minimum equal to the maximum.
    grid.Cape = MakeCape(cols, rows, 10, 10 + (cols > 1 ? cols - 1 : 0), 20, 20 + (rows > 1 ? 2.0 * (rows - 1) : 0));
    grid.SetMapped(mapped);
  }
  std::string Bytes() const { return ReadFile(path); }
};

// The file is a 56-byte header followed by four bytes per node: 56 + 4 x 4 = 72.
TEST(GridFileLayout, TwoByTwoIsSeventyTwoBytesRowByRow) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    NewGrid g(2, 2, mapped);
    g.grid.Cape.MinZ = 5;  // not written: a new file starts with 0.0, 0.0
    g.grid.Cape.MaxZ = 6;
    ASSERT_TRUE(g.grid.GSGridInit());
    std::string bytes = g.Bytes();
    ASSERT_EQ(bytes.size(), 72u);
    // These four id bytes are the only part TestGrid looks at.
    EXPECT_EQ(bytes.substr(0, 4), "DSBB");
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x02\x00\x02\x00", 4));
    EXPECT_EQ(bytes.substr(8, 8), std::string("\0\0\0\0\0\0\x24\x40", 8));  // MinX 10.0, little-endian
    EXPECT_EQ(F64At(bytes, 8), 10.0);
    // The header stores MinX, MaxX, MinY and MaxY at 8, 16, 24 and 32, then the height range at 40
    // and 48.
    EXPECT_EQ(F64At(bytes, 16), 11.0);
    EXPECT_EQ(F64At(bytes, 24), 20.0);
    EXPECT_EQ(F64At(bytes, 32), 22.0);
    // Bits compares the exact pattern, so only a stored +0.0 passes.
    EXPECT_EQ(Bits(F64At(bytes, 40)), 0u);
    EXPECT_EQ(Bits(F64At(bytes, 48)), 0u);
    EXPECT_EQ(bytes.substr(56, 4), std::string("\xEE\xFF\xFF\x7E", 4));

    ASSERT_TRUE(g.grid.OpenGSGrid());
    // Indices are 1-based, row first: (1,2) lands at byte 60 and (2,1) at 64, so each row's nodes
    // are stored together.
    g.grid.SetNode(1, 1, 1.0f);
    g.grid.SetNode(1, 2, 2.0f);
    g.grid.SetNode(2, 1, 3.0f);
    g.grid.SetNode(2, 2, -1.5f);
    g.grid.UpDateGSGrid();
    g.grid.CloseGSGrid();
    bytes = g.Bytes();
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(F32At(bytes, 56), 1.0f);
    EXPECT_EQ(F32At(bytes, 60), 2.0f);
    EXPECT_EQ(F32At(bytes, 64), 3.0f);
    EXPECT_EQ(bytes.substr(68, 4), std::string("\x00\x00\xC0\xBF", 4));  // -1.5f little-endian
  }
}

// A file is a header alone when either count is zero (56 bytes), and 60 bytes for one node. The
// bar counts nodes, is shown during the work and hidden after it, and Init leaves the grid closed.
TEST(GridFileInit, SizesNodeValuesAndProgress) {
  struct Case {
    int cols, rows;
    bool zero;
    std::size_t size;
  };
  for (const Case& c : {Case{2, 3, false, 80}, Case{2, 3, true, 80}, Case{0, 5, false, 56},
                        Case{7, 0, true, 56}, Case{1, 1, false, 60}}) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << (c.zero ? " zero" : " blank"));
    NewGrid g(c.cols, c.rows);
    // The sizes checked below prove that the larger file is cut down, not overwritten in place.
    WriteFile(g.path, std::string(1000, 'x'));  // an older, larger file is replaced
    RecordingBar bar;
    g.grid.SetProgressBar(&bar);
    ASSERT_TRUE(c.zero ? g.grid.GSGridInitZero() : g.grid.GSGridInit());
    std::string bytes = g.Bytes();
    ASSERT_EQ(bytes.size(), c.size);
    for (std::size_t at = 56; at < bytes.size(); at += 4)
      EXPECT_EQ(U32At(bytes, at), c.zero ? 0u : BlankBits) << "at " << at;
    EXPECT_EQ(bar.Max(), c.cols * c.rows);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Position(), c.cols * c.rows);
    EXPECT_TRUE(bar.everVisible);
    EXPECT_FALSE(bar.Visible());
    EXPECT_FALSE(g.grid.Opened());
  }
}

// 1201 x 999 nodes: the bar positions must strictly rise, number between 100 and 1002, and end on
// the node count.
TEST(GridFileInit, LargeGridMovesTheBarAtMostAboutAThousandTimes) {
  NewGrid g(1201, 999);
  RecordingBar bar;
  g.grid.SetProgressBar(&bar);
  ASSERT_TRUE(g.grid.GSGridInit());
  EXPECT_EQ(std::filesystem::file_size(g.path), 56u + 4u * 1201 * 999);
  EXPECT_LE(bar.positions.size(), 1002u);
  EXPECT_GE(bar.positions.size(), 100u);
  EXPECT_EQ(bar.positions.back(), 1201 * 999);
  EXPECT_EQ(bar.Max(), 1201 * 999);
  for (std::size_t i = 1; i < bar.positions.size(); ++i) EXPECT_GT(bar.positions[i], bar.positions[i - 1]);
  std::string bytes = g.Bytes();
  EXPECT_EQ(U32At(bytes, bytes.size() - 4), BlankBits);
  // A node in the middle is checked as well as the last one, so the whole file was filled, not
  // just its end.
  EXPECT_EQ(U32At(bytes, 56 + 4 * 600000), BlankBits);
}

TEST(GridFileInit, FailuresAnswerFalseAndHideTheBar) {
  TempDir dir;
  std::vector<std::string> names = {dir / "missing-dir/g.grd"};
  if (std::filesystem::exists("/dev/full")) names.push_back("/dev/full");  // every write is short
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    GridFile grid;
    RecordingBar bar;
    grid.SetProgressBar(&bar);
    grid.GridName = name;
    grid.Cape = MakeCape(3, 3, 0, 2, 0, 2);
    EXPECT_FALSE(grid.GSGridInit());
    EXPECT_FALSE(bar.Visible());
    EXPECT_FALSE(grid.Opened());
  }
  // A failure on the way leaves an earlier file of that name as it was.
  for (const test::Call call : {test::Call::Write, test::Call::Close, test::Call::Rename}) {
    NewGrid g(300, 300);
    WriteFile(g.path, "an earlier grid");
    test::ScriptedCalls calls;
    calls.FailOn("g.grd", call, call == test::Call::Write ? 2 : 1, ENOSPC);
    EXPECT_FALSE(g.grid.GSGridInit());
    EXPECT_EQ(g.Bytes(), "an earlier grid");
    // Exactly one entry is left in the directory, so nothing written on the way survives the
    // failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(g.dir.Path()), {}), 1);
  }
  GridFile noBar;  // no progress bar at all is allowed
  noBar.GridName = dir / "nobar.grd";
  noBar.Cape = MakeCape(2, 2, 0, 1, 0, 1);
  EXPECT_TRUE(noBar.GSGridInit());
}

// 65535 x 65535 = 4,294,836,225 nodes, above the int range, so counting them throws instead of
// wrapping.
TEST(GridFileInit, NodeCountBeyondIntegerRangeOverflows) {
  NewGrid g(65535, 65535);
  EXPECT_THROW(g.grid.GSGridInit(), orolith::IntegerOverflowError);
}

// UpDateGSGrid pushes changes to the file at once in both modes. Changes made later differ at
// close, as the comment below shows.
TEST(GridFileModes, WhenChangesReachTheFile) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    NewGrid g(3, 2, mapped);
    ASSERT_TRUE(g.grid.GSGridInit());
    ASSERT_TRUE(g.grid.OpenGSGrid());
    ASSERT_TRUE(g.grid.Opened());
    g.grid.SetNode(1, 1, 42.0f);
    EXPECT_TRUE(g.grid.UpDateGSGrid());
    EXPECT_EQ(F32At(g.Bytes(), 56), 42.0f);
    g.grid.SetNode(2, 3, 7.0f);  // after the last update
    double z;
    EXPECT_TRUE(g.grid.Node(2, 3, z));  // the grid itself sees it at once
    EXPECT_EQ(z, 7.0);
    g.grid.CloseGSGrid();
    EXPECT_FALSE(g.grid.Opened());
    std::string bytes = g.Bytes();
    ASSERT_EQ(bytes.size(), 80u);
    EXPECT_EQ(F32At(bytes, 56), 42.0f);
    // Stream mode writes every node; mapped mode drops what was not copied back.
    EXPECT_EQ(U32At(bytes, 76), mapped ? BlankBits : FloatBits(7.0f));
  }
}

// A second open does nothing and keeps unsaved nodes. Switching mode while open throws and leaves
// the mode as it was.
TEST(GridFileModes, OpeningTwiceOpensOnceAndOneCloseCloses) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    NewGrid g(2, 2, mapped);
    ASSERT_TRUE(g.grid.GSGridInit());
    ASSERT_TRUE(g.grid.OpenGSGrid());
    g.grid.SetNode(1, 1, 3.0f);
    EXPECT_TRUE(g.grid.OpenGSGrid());  // already open: nothing changes
    EXPECT_THROW(g.grid.SetMapped(!mapped), orolith::Error);
    EXPECT_EQ(g.grid.Mapped(), mapped);
    double z;
    EXPECT_TRUE(g.grid.Node(1, 1, z));  // the working copy / buffer survived
    EXPECT_EQ(z, 3.0);
    g.grid.CloseGSGrid();
    EXPECT_FALSE(g.grid.Opened());
    g.grid.CloseGSGrid();  // closing a closed grid does nothing
    EXPECT_FALSE(g.grid.Opened());
  }
}

// A mapped open only returns false: an empty name, a missing file, an empty file and a directory
// all fail, and no file is created.
TEST(GridFileModes, MappedOpenFailsWithoutCreatingAnything) {
  TempDir dir;
  GridFile grid;
  grid.SetMapped(true);
  EXPECT_FALSE(grid.OpenGSGrid());  // empty GridName
  grid.GridName = dir / "missing.grd";
  EXPECT_FALSE(grid.OpenGSGrid());
  EXPECT_FALSE(grid.Opened());
  EXPECT_FALSE(std::filesystem::exists(grid.GridName));
  grid.GridName = dir / "empty.grd";
  WriteFile(grid.GridName, "");
  EXPECT_FALSE(grid.OpenGSGrid());  // an empty file cannot be mapped
  grid.GridName = dir.Path().string();
  EXPECT_FALSE(grid.OpenGSGrid());  // a directory
  EXPECT_FALSE(grid.Opened());
}

// A stream open fails loudly instead: it throws FileError with the path in its text, and still
// creates nothing.
TEST(GridFileModes, StreamOpenOfMissingFileRaisesNamingTheFile) {
  TempDir dir;
  GridFile grid;
  grid.GridName = dir / "missing.grd";
  try {
    grid.OpenGSGrid();
    FAIL() << "no error raised";
  } catch (const orolith::FileError& e) {
    EXPECT_NE(std::string(e.what()).find(grid.GridName), std::string::npos) << e.what();
  }
  EXPECT_FALSE(grid.Opened());
  EXPECT_FALSE(std::filesystem::exists(grid.GridName));
}

// Stream mode writes through: a second reader sees every write at once, a
// failing write raises at that call, and closing never raises.
TEST(GridFileModes, StreamModeWritesThrough) {
  NewGrid g(3, 2);
  // The optional lets the scripted calls end at 710, before the file is read back normally.
  std::optional<test::ScriptedCalls> calls(std::in_place);  // knows the grid's descriptor from its open
  ASSERT_TRUE(g.grid.GSGridInit());
  ASSERT_TRUE(g.grid.OpenGSGrid());
  double z;
  ASSERT_FALSE(g.grid.Node(2, 3, z));  // a read first, so a block is held
  g.grid.SetNode(2, 3, 7.0f);
  // The byte is in the file without any update, which is what writing through means.
  EXPECT_EQ(F32At(g.Bytes(), 76), 7.0f);
  g.grid.SetMiniMaxZCape(-1.0, 7.0);
  EXPECT_EQ(F64At(g.Bytes(), 40), -1.0);
  EXPECT_EQ(F64At(g.Bytes(), 48), 7.0);
  EXPECT_TRUE(g.grid.Node(2, 3, z));
  EXPECT_EQ(z, 7.0);

  // The next pwrite on this path fails once with ENOSPC. The message names the path and the
  // system's error text.
  calls->FailOn(g.path, test::Call::Pwrite, 1, ENOSPC);
  try {
    g.grid.SetNode(1, 1, 5.0f);
    ADD_FAILURE() << "no write error raised";
  } catch (const orolith::FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Error writing file " + g.path + ": No space left on device");
  }
  // Node (1,1) stays blank in the file, as 714 checks, while later writes go through.
  g.grid.SetNode(1, 2, 6.0f);  // the grid goes on
  EXPECT_EQ(F32At(g.Bytes(), 60), 6.0f);
  // The close fails with EIO; it is recorded as "No Closing" instead of thrown.
  calls->FailOn(g.path, test::Call::Close, 1, EIO);
  EXPECT_NO_THROW(g.grid.UpDateGSGrid());
  EXPECT_NO_THROW(g.grid.CloseGSGrid());
  calls.reset();
  EXPECT_FALSE(g.grid.Opened());
  EXPECT_EQ(g.grid.TakeCloseFailures(), std::vector<std::string>{"No Closing"});
  const std::string bytes = g.Bytes();
  EXPECT_EQ(U32At(bytes, 56), BlankBits);
  EXPECT_EQ(F32At(bytes, 60), 6.0f);
  EXPECT_EQ(F32At(bytes, 76), 7.0f);
}

// In mapped mode a broken close records both the unmapping and the closing failure, in that order,
// and opens no dialog box.
TEST(GridFileModes, MappedCloseFailuresAreRecordedNeitherShownNorRaised) {
  test::ScriptedDialogs dialogs;
  NewGrid g(2, 2, true);
  ASSERT_TRUE(g.grid.GSGridInit());
  CloseFailingGrid<GridFile> grid;
  grid.GridName = g.path;
  grid.SetMapped(true);
  ASSERT_TRUE(grid.OpenGSGrid());
  grid.BreakClose();
  EXPECT_NO_THROW(grid.CloseGSGrid());
  EXPECT_FALSE(grid.Opened());
  EXPECT_EQ(grid.TakeCloseFailures(), (std::vector<std::string>{"No Unmapping File", "No Closing"}));
  EXPECT_TRUE(grid.TakeCloseFailures().empty());  // taken once
  EXPECT_TRUE(dialogs.Boxes().empty());

  // A close that succeeds records nothing.
  grid.ReleaseReal();
  // After ReleaseReal, the same grid opens and closes again with nothing recorded.
  ASSERT_TRUE(grid.OpenGSGrid());
  grid.CloseGSGrid();
  EXPECT_TRUE(grid.TakeCloseFailures().empty());
}

// The id must match all four bytes exactly, case included; shorter or empty files fail. Mapped
// mode tests a closed grid by name; stream mode answers false until it is opened.
TEST(GridFileTestGrid, LooksAtTheFourIdBytesOnly) {
  struct Case {
    std::string content;
    bool grid;
  };
  for (const Case& c : {Case{"DSBB", true}, Case{"DSBBxyz and more", true}, Case{"DSBA", false},
                        Case{"DSB", false}, Case{"dsbb", false}, Case{"", false}}) {
    for (bool mapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << '"' << c.content << "\" " << (mapped ? "mapped" : "stream"));
      TempDir dir;
      GridFile grid;
      grid.GridName = dir / "t.grd";
      WriteFile(grid.GridName, c.content);
      grid.SetMapped(mapped);
      if (mapped) {
        EXPECT_EQ(grid.TestGrid(), c.grid);  // by name, with the grid closed
        EXPECT_FALSE(grid.Opened());
      } else {
        EXPECT_FALSE(grid.TestGrid());  // stream mode needs the open grid
        ASSERT_TRUE(grid.OpenGSGrid());
        EXPECT_EQ(grid.TestGrid(), c.grid);
        grid.CloseGSGrid();
      }
    }
  }
  GridFile missing;
  missing.SetMapped(true);
  missing.GridName = "/nonexistent/dir/x.grd";
  // A file that cannot be opened answers false instead of throwing.
  EXPECT_FALSE(missing.TestGrid());
}

// Steps come from the extents over the gaps between nodes: (20 - 10) / (5 - 1) = 2.5 and (4 -
// (-4)) / (3 - 1) = 4.
TEST(GridFileCape, ReadsTheHeaderAndDerivesTheSteps) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "stream");
    TempDir dir;
    rcGridCape written = MakeCape(5, 3, 10, 20, -4, 4);
    written.MinZ = -2.5;
    written.MaxZ = 99;
    GridFile grid;
    grid.GridName = dir / "h.grd";
    WriteFile(grid.GridName, GridBytes(written, std::vector<std::uint32_t>(15, 0)));
    grid.SetMapped(mapped);
    ASSERT_TRUE(grid.OpenGSGrid());
    EXPECT_TRUE(grid.GetGridCape());
    EXPECT_EQ(grid.Cape.NumCol, 5);
    EXPECT_EQ(grid.Cape.NumRow, 3);
    EXPECT_EQ(+grid.Cape.MinX, 10);
    EXPECT_EQ(+grid.Cape.MaxX, 20);
    EXPECT_EQ(+grid.Cape.MinY, -4);
    EXPECT_EQ(+grid.Cape.MaxY, 4);
    EXPECT_EQ(+grid.Cape.MinZ, -2.5);
    EXPECT_EQ(+grid.Cape.MaxZ, 99);
    EXPECT_EQ(+grid.Cape.StepX, 2.5);
    EXPECT_EQ(+grid.Cape.StepY, 4);

    // The height range lives in the file; the record follows on the next read.
    EXPECT_TRUE(grid.SetMiniMaxZCape(-7, 8));
    EXPECT_EQ(+grid.Cape.MinZ, -2.5);
    EXPECT_EQ(+grid.Cape.MaxZ, 99);
    grid.GetGridCape();
    EXPECT_EQ(+grid.Cape.MinZ, -7);
    EXPECT_EQ(+grid.Cape.MaxZ, 8);
    grid.UpDateGSGrid();
    grid.CloseGSGrid();
    std::string bytes = ReadFile(grid.GridName);
    EXPECT_EQ(F64At(bytes, 40), -7);
    EXPECT_EQ(F64At(bytes, 48), 8);
  }
}

// A value fills every node and sets both ends of the range to it. A blank plane writes 1e38 as the
// minimum and -1e38 as the maximum, a range with no heights in it.
TEST(GridFilePlane, FillsEveryNodeAndTheRange) {
  struct Case {
    float z;
    double minZ, maxZ;
    bool value;
  };
  for (const Case& c : {Case{7.25f, 7.25, 7.25, true}, Case{GridBlankStored, 1e38, -1e38, false}}) {
    for (bool mapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.z << (mapped ? " mapped" : " stream"));
      NewGrid g(4, 3, mapped);
      ASSERT_TRUE(g.grid.GSGridInitPlane(c.z));
      EXPECT_FALSE(g.grid.Opened());
      std::string bytes = g.Bytes();
      ASSERT_EQ(bytes.size(), 56u + 4 * 12);
      EXPECT_EQ(F64At(bytes, 40), c.minZ);
      EXPECT_EQ(F64At(bytes, 48), c.maxZ);
      for (std::size_t at = 56; at < bytes.size(); at += 4) EXPECT_EQ(U32At(bytes, at), FloatBits(c.z));
    }
  }
  NewGrid bad(2, 2, false, "missing-dir/p.grd");
  // A directory that does not exist makes the plane fail with false.
  EXPECT_FALSE(bad.grid.GSGridInitPlane(1.0f));
}

}  // namespace

}  // namespace orolith
