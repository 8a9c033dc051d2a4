// A full-size tile (6000 x 4800 samples) through both conversions of the
// window, cheaply: its sample file is sparse (the holes read as height 0)
// but for a block of heights in the south-east corner, where the window lies,
// so that the last row and the last column, at the largest offsets a tile
// has, are read, placed and written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

// The corner block: rows 5997..6000, columns 4797..4800.
int CornerHeight(int r, int k) { return 1000 + 10 * (r - 5990) + (k - 4790); }

class FullSizeTile : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    const std::string dir = tmp / "W140N90";
    std::filesystem::create_directory(dir);
    test::WriteFile(dir + "/W140N90.hdr", test::kWorkedExampleHeaderText);
    const std::string dem = dir + "/W140N90.dem";
    test::WriteFile(dem, "");
    std::filesystem::resize_file(dem, std::uintmax_t{2} * 6000 * 4800);
    std::fstream file(dem, std::ios::in | std::ios::out | std::ios::binary);
    for (int r = 5997; r <= 6000; ++r)
      for (int k = 4797; k <= 4800; ++k) {
        file.seekp(2 * (std::streamoff{4800} * (r - 1) + (k - 1)));
        const int z = CornerHeight(r, k);
        const char bytes[2] = {static_cast<char>(z >> 8), static_cast<char>(z & 0xFF)};
        file.write(bytes, 2);
      }
    ASSERT_TRUE(file.flush());
    file.close();
    LoadTile(dir);
    ASSERT_TRUE(TileShown());
    // From half a step south of row 5996 and east of column 4797 to the
    // tile's south-eastern edges as loaded: rows 5997..6000, columns 4798..4800.
    form.seLat1->SetValue(40.025001525878906f);
    form.seLon1->SetValue(-100.01667022705078f);
  }
};

TEST_F(FullSizeTile, TextOfTheSouthEastCorner) {
  dialogs.inputAnswers = {std::string("1"), std::string("0")};  // every second row, every column
  ConvertToText(tmp / "corner.txt");
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors()[0];
  EXPECT_EQ(test::ReadFile(tmp / "corner.txt"),
            "40.0208333333533,-100.020833333349,1088\r\n"
            "40.0208333333533,-100.012500000016,1089\r\n"
            "40.0208333333533,-100.004166666683,1090\r\n"
            "40.0041666666867,-100.020833333349,1108\r\n"
            "40.0041666666867,-100.012500000016,1109\r\n"
            "40.0041666666867,-100.004166666683,1110\r\n");
  EXPECT_EQ(dialogs.Boxes().back().text, "6 records");
}

TEST_F(FullSizeTile, GridOfTheSouthEastCorner) {
  ASSERT_TRUE(ConvertToGrid(tmp / "corner.grd"));
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors()[0];
  const std::string g = test::ReadFile(tmp / "corner.grd");
  ASSERT_EQ(g.size(), 56u + 4 * 12);
  auto f64 = [&](std::size_t at) {
    double v;
    std::memcpy(&v, g.data() + at, 8);  // little-endian, as this host
    return v;
  };
  auto f32 = [&](std::size_t at) {
    float v;
    std::memcpy(&v, g.data() + at, 4);
    return v;
  };
  EXPECT_EQ(g.substr(0, 8), std::string("DSBB\x03\x00\x04\x00", 8));  // 3 columns, 4 rows
  EXPECT_EQ(f64(8), -100.02083333334933);   // column 4798
  EXPECT_EQ(f64(16), -100.00416666668266);  // column 4800
  EXPECT_EQ(f64(24), 40.004166666686665);   // row 6000
  EXPECT_EQ(f64(32), 40.02916666668665);    // row 5997
  EXPECT_EQ(f64(40), 1078.0);
  EXPECT_EQ(f64(48), 1110.0);
  // Row after row from the south, each from the west.
  const float nodes[12] = {1108, 1109, 1110, 1098, 1099, 1100, 1088, 1089, 1090, 1078, 1079, 1080};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f32(56 + 4 * i), nodes[i]) << "node " << i;
  EXPECT_EQ(dialogs.Beeps(), 3);
}

}  // namespace
}  // namespace orolith
