#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/ScriptedCalls.h"
#include "tests/support/gui/WindowFixture.h"
#include "tests/support/qt/Gdal.h"

namespace orolith {
namespace {

// Records whether the window was locked when the beeps sounded.
class LockWatchingDialogs : public test::ScriptedDialogs {
 public:
  const TForm1* form = nullptr;
  std::vector<bool> lockedAtBeep;
  void Beep() override {
    ScriptedDialogs::Beep();
    lockedAtBeep.push_back(test::Locked(*form));
  }
};

class TextConversionWindow : public test::WindowFixture<LockWatchingDialogs> {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    dialogs.form = &form;
  }

  void LoadSampleTile() { LoadTile(test::kSampleTileDir); }

  void ChooseOutput(const std::string& path) {
    dialogs.saveAnswers.push_back(path);
    form.Saveas1Click();
  }
  // The command run from the event loop, and the conversion it starts run
  // to its end.
  void RunFromEventLoop(QAction* action) {
    test::TriggerFromEventLoop(action);
    EXPECT_TRUE(test::WaitForConversion(form));
  }

  const std::string sampleDir = test::kSampleTileDir;
};

TEST_F(TextConversionWindow, SaveAsChoosesTheOutputOrChangesNothing) {
  form.Saveas1Click();  // cancelled
  EXPECT_EQ(form.windowTitle(), "Orolith");
  EXPECT_FALSE(form.ToASCII->isEnabled());
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].filter, "ASCII Text|*.txt|All Files|*.*");
  EXPECT_EQ(dialogs.fileDialogs[0].defaultExt, "txt");
  EXPECT_EQ(dialogs.fileDialogs[0].initialName, "Output");
  EXPECT_TRUE(dialogs.fileDialogs[0].overwritePrompt);

  const std::string out = tmp / "out.txt";
  ChooseOutput(out);
  EXPECT_EQ(form.windowTitle().toStdString(), "Orolith-" + out);
  EXPECT_EQ(form.StatusPanel(0).toStdString(), out);
  EXPECT_TRUE(form.ToASCII->isEnabled());
}

// Every line of the sample tile's conversion is checked against GDAL's reading
// of the tile: the same samples, in the same order, at the same positions.
TEST_F(TextConversionWindow, SampleTileConvertsToItsSamplesAsGdalReadsThem) {
  LoadSampleTile();
  const std::string out = tmp / "lux.txt";
  ChooseOutput(out);
  dialogs.inputAnswers = {std::nullopt, std::string("0")};  // row step 1 (cancel), col step 0
  RunFromEventLoop(form.ToASCII);

  // GDAL lists sample centres row by row from the north-west, as we write them.
  struct Point {
    double lat, lon;
    int z;
  };
  std::vector<Point> expected;
  std::istringstream gdal(test::RunGdal(
      "gdal_translate", {"-q", "-of", "XYZ", QString::fromStdString(sampleDir + "/LUX30.dem"), "/vsistdout/"}));
  int index = 0;
  for (double x, y, z; gdal >> x >> y >> z; ++index) {
    const int row = index / 95 + 1;
    if (row % 2 == 0 && z != -9999) expected.push_back({y, x, static_cast<int>(z)});
  }
  ASSERT_EQ(index, 90 * 95);
  ASSERT_GT(expected.size(), 1000u);

  std::istringstream text(test::ReadFile(out));
  std::size_t lines = 0;
  for (std::string line; std::getline(text, line); ++lines) {
    ASSERT_LT(lines, expected.size()) << line;
    ASSERT_EQ(line.back(), '\r');
    double lat = 0, lon = 0;
    int z = 0;
    char comma1 = 0, comma2 = 0;
    std::istringstream fields(line);
    fields >> lat >> comma1 >> lon >> comma2 >> z;
    ASSERT_TRUE(fields && comma1 == ',' && comma2 == ',') << line;
    const Point& p = expected[lines];
    EXPECT_NEAR(lat, p.lat, 1e-9) << line;
    EXPECT_NEAR(lon, p.lon, 1e-9) << line;
    EXPECT_EQ(z, p.z) << line;
  }
  EXPECT_EQ(lines, expected.size());
  EXPECT_EQ(dialogs.Beeps(), 3);
  EXPECT_EQ(dialogs.lockedAtBeep, std::vector<bool>(3, true));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, "message");
  EXPECT_EQ(dialogs.Boxes()[0].text, std::to_string(expected.size()) + " records");
  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_EQ(form.ProgressBar1->maximum(), 89);
  EXPECT_EQ(form.ProgressBar1->value(), 89);
  EXPECT_EQ(dialogs.inputCaptions, (std::vector<std::string>{"Input Row Step|NR= |1", "Input Col Step|NC= |1"}));
}

TEST_F(TextConversionWindow, BadStepsAreRefusedBeforeAnythingIsTouched) {
  LoadSampleTile();
  const std::string out = tmp / "keep.txt";
  test::WriteFile(out, "keep me");
  ChooseOutput(out);

  dialogs.inputAnswers = {std::string("abc")};
  RunFromEventLoop(form.ToASCII);
  dialogs.inputAnswers = {std::string("0")};
  RunFromEventLoop(form.ToASCII);

  const auto errors = dialogs.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("abc"), std::string::npos);
  EXPECT_EQ(errors[1], "The row step must not be 0");
  EXPECT_EQ(dialogs.inputCaptions.size(), 2u);  // the column step was never asked
  EXPECT_EQ(test::ReadFile(out), "keep me");
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_TRUE(Unlocked());
}

TEST_F(TextConversionWindow, InvertedWindowIsRefusedAndTheOutputKept) {
  LoadSampleTile();
  form.seLat1->SetValue(form.seLat2->Value());  // north edge on the south edge
  form.seLat2->SetValue(50.1f);                 // south edge north of it: inverted by many rows
  const std::string out = tmp / "keep.txt";
  test::WriteFile(out, "keep me");
  ChooseOutput(out);
  RunFromEventLoop(form.ToASCII);

  EXPECT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_EQ(test::ReadFile(out), "keep me");
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_TRUE(Unlocked());
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
}

// A conversion refused for its samples gives the window back with the bar
// hidden, whether it is refused before the bar is shown (a sample file
// shorter than its header says) or while it stands (a read that fails).
TEST_F(TextConversionWindow, SamplesThatCannotBeReadLeaveNoBarShown) {
  const std::string tile = tmp / "SHORT";
  std::filesystem::create_directories(tile);
  std::filesystem::copy_file(sampleDir + "/LUX30.hdr", tile + "/SHORT.hdr");
  test::WriteFile(tile + "/SHORT.dem", test::ReadFile(sampleDir + "/LUX30.dem").substr(0, 9500));
  LoadTile(tile);
  const std::string out = tmp / "keep.txt";
  test::WriteFile(out, "keep me");
  ChooseOutput(out);
  RunFromEventLoop(form.ToASCII);
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_EQ(dialogs.Errors()[0], "The sample file " + tile + "/SHORT.dem is too short: it holds 9500 bytes, but 90 "
                                 "rows of 95 samples need 17100 bytes");
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_TRUE(Unlocked());

  LoadSampleTile();
  {
    test::ScriptedCalls calls;
    calls.FailOn("LUX30.dem", test::Call::Pread, 1, EIO);
    RunFromEventLoop(form.ToASCII);
    EXPECT_EQ(calls.MadeOn("LUX30.dem", test::Call::Pread), 1);
  }
  ASSERT_EQ(dialogs.Errors().size(), 2u);
  EXPECT_EQ(dialogs.Errors()[1], "Can not read " + sampleDir + "/LUX30.dem: Input/output error");
  EXPECT_FALSE(form.ProgressBar1->isVisibleTo(&form));
  EXPECT_TRUE(Unlocked());
  EXPECT_EQ(test::ReadFile(out), "keep me");
  EXPECT_EQ(dialogs.Beeps(), 0);
}

TEST_F(TextConversionWindow, ReadOnlyTileConvertsAndCommaSeparatorIsUsed) {
  const std::string tile = tmp / "RO";
  std::filesystem::create_directories(tile);
  std::filesystem::copy_file(sampleDir + "/LUX30.hdr", tile + "/RO.hdr");
  std::filesystem::copy_file(sampleDir + "/LUX30.dem", tile + "/RO.dem");
  std::filesystem::permissions(tile + "/RO.dem", std::filesystem::perms::owner_read);
  std::filesystem::permissions(tile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SetDecimalSeparator(',');
  LoadTile(tile);
  const std::string out = tmp / "ro.txt";
  ChooseOutput(out);
  RunFromEventLoop(form.ToASCII);

  EXPECT_TRUE(dialogs.Errors().empty());
  const std::string text = test::ReadFile(out);
  ASSERT_FALSE(text.empty());
  const std::string first = text.substr(0, text.find("\r\n"));
  // Latitude, longitude and height, each latitude and longitude with a comma inside.
  EXPECT_EQ(std::count(first.begin(), first.end(), ','), 4) << first;
  EXPECT_EQ(first.rfind("50,1791666666667,", 0), 0u) << first;
  std::filesystem::permissions(tile, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace orolith
