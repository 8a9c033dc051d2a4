// The window in a locale whose decimal separator is a comma (this binary runs
// with LC_ALL=de_DE.UTF-8), set up as the program's start sets it up: the
// C library in the user's locale (the application object puts it there) and
// the separator taken from it. Numbers are shown, typed and written with
// ","; everything that reads numbers from files still reads ".".
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "platform/qt/Locale.h"
#include "tests/support/TileFixture.h"
#include "tests/support/gui/WindowFixture.h"

namespace orolith {
namespace {

class CommaLocaleWindow : public test::WindowFixture<> {
 protected:
  void SetUp() override {
    // Without the locale installed the C library stays in "C" and this
    // binary would test nothing it was made for.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_STREQ(numeric, "de_DE.UTF-8")
        << "the de_DE.UTF-8 locale is not installed: scripts/test installs it (locales, localedef)";
    UseLocaleDecimalSeparator();
    ASSERT_EQ(DecimalSeparator(), ',');
    LoadTile(test::kSampleTileDir);
    ASSERT_TRUE(TileShown());
  }
  void TearDown() override { UseLocaleDecimalSeparator(); }
};

TEST_F(CommaLocaleWindow, ShowsTheTileWithCommas) {
  EXPECT_NE(form.Label1->Caption().find("Upper left latitude   50,1875 deg\r"), std::string::npos)
      << form.Label1->Caption();
  EXPECT_NE(form.Label1->Caption().find("Upper left longitude  5,74583333333333 deg\r"), std::string::npos);
  EXPECT_NE(form.Label1->Caption().find("Step latitude         0,00833333333333 deg\r"), std::string::npos);
  EXPECT_EQ(form.seLat1->text(), "50,1875");
  EXPECT_EQ(form.seLat2->text(), "49,4375");
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 90 and Cols 95");

  // Typed as the user types it, with a comma, and left.
  form.seLat1->setFocus();
  form.seLat1->setText("50,1");
  form.seLat1->SetValue(form.seLat1->Value());
  EXPECT_EQ(form.seLat1->Value(), 50.1f);
  // (50.1 - 49.4375) / 0.00833333333333 = 79.5, a hair less for 50.1 as a float.
  EXPECT_EQ(form.Label2->Caption(), "Selected: Rows 79 and Cols 95");
}

TEST_F(CommaLocaleWindow, WritesTextWithCommasAndTheGridAsEverywhere) {
  dialogs.inputAnswers = {std::string("1"), std::string("0")};  // every second row, every column
  ConvertToText(tmp / "lux.txt");
  ASSERT_TRUE(dialogs.Errors().empty()) << dialogs.Errors()[0];
  const std::string text = test::ReadFile(tmp / "lux.txt");
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "50,1791666666667,6,00416666666656,529");
  EXPECT_EQ(dialogs.Boxes().back().text, "2307 records");

  ASSERT_TRUE(ConvertToGrid(tmp / "lux.grd"));
  ASSERT_EQ(dialogs.Errors().size(), 0u);
  const std::string g = test::ReadFile(tmp / "lux.grd");
  ASSERT_GE(g.size(), 56u);
  double minX;
  std::memcpy(&minX, g.data() + 8, 8);
  EXPECT_EQ(minX, 5.745833333333333);
  EXPECT_EQ(g.substr(4, 4), std::string("\x5F\x00\x5A\x00", 4));  // 95 columns, 90 rows
}

}  // namespace
}  // namespace orolith
