#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

#include <map>
#include <sstream>

#include "app/gui/DirectoryTree.h"
#include "app/gui/Main.h"
#include "controls/gui/cmSpinExt.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace orolith {
namespace {

// Records whether the window was locked when the beeps sounded.
class LockWatchingDialogs : public test::ScriptedDialogs {
 public:
  TForm1* form = nullptr;
  std::vector<bool> lockedAtBeep;
  void Beep() override {
    ScriptedDialogs::Beep();
    lockedAtBeep.push_back(!form->Process1->menuAction()->isEnabled() && !form->Saveas1->isEnabled() &&
                           !form->DOTree->isEnabled() && !form->DriveComboBox1->isEnabled() &&
                           !form->Panel2->isVisibleTo(form));
  }
};

class TextConversionWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs.form = &form;
    SetDecimalSeparator('.');
  }
  void TearDown() override { SetDecimalSeparator('.'); }

  void LoadSampleTile() {
    form.DOTree->SetDirectory(QString::fromStdString(sampleDir));
    form.DOTreeDblClick();
  }

  void ChooseOutput(const std::string& path) {
    dialogs.saveAnswers.push_back(path);
    form.Saveas1Click();
  }

  // Runs a menu command from the event loop, as a click would, so that an
  // escaping error reaches the application's error handler.
  void RunFromEventLoop(QAction* action) {
    QTimer::singleShot(0, action, &QAction::trigger);
    QCoreApplication::processEvents();
  }

  bool Unlocked() const {
    return form.Process1->menuAction()->isEnabled() && form.Saveas1->isEnabled() && form.DOTree->isEnabled() &&
           form.DriveComboBox1->isEnabled() && form.Panel2->isVisibleTo(&form);
  }

  const std::string sampleDir = std::string(OROLITH_SAMPLES_DIR) + "/LUX30";
  LockWatchingDialogs dialogs;
  test::TempDir tmp;
  TForm1 form;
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

// Every line of the sample tile's conversion is checked against the sample
// file's own bytes, independently of the conversion code.
TEST_F(TextConversionWindow, SampleTileConvertsToItsSamples) {
  LoadSampleTile();
  const std::string out = tmp / "lux.txt";
  ChooseOutput(out);
  dialogs.inputAnswers = {std::nullopt, std::string("0")};  // row step 1 (cancel), col step 0
  RunFromEventLoop(form.ToASCII);

  const std::string dem = test::ReadFile(sampleDir + "/LUX30.dem");
  auto sample = [&](int r, int k) {
    const std::size_t at = 2 * (95 * (r - 1) + (k - 1));
    return static_cast<int16_t>((static_cast<uint8_t>(dem[at]) << 8) | static_cast<uint8_t>(dem[at + 1]));
  };
  std::string expected;
  int records = 0;
  for (int r = 2; r <= 90; r += 2)
    for (int k = 1; k <= 95; ++k) {
      const int16_t z = sample(r, k);
      if (z == -9999) continue;
      const double lat = static_cast<double>(50.1875L - (r - 1) * 0.00833333333333L);
      const double lon = static_cast<double>((k - 1) * 0.00833333333333L + 5.745833333333333L);
      expected += FormatGeneral(lat) + "," + FormatGeneral(lon) + "," + std::to_string(z) + "\r\n";
      ++records;
    }
  EXPECT_GT(records, 1000);
  EXPECT_EQ(test::ReadFile(out), expected);
  EXPECT_EQ(dialogs.Beeps(), 3);
  EXPECT_EQ(dialogs.lockedAtBeep, std::vector<bool>(3, true));
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].kind, "message");
  EXPECT_EQ(dialogs.Boxes()[0].text, std::to_string(records) + " records");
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

TEST_F(TextConversionWindow, MissingSampleFileLeavesEverythingAsItWas) {
  const std::string tile = tmp / "NODEM";
  std::filesystem::create_directories(tile);
  std::filesystem::copy_file(sampleDir + "/LUX30.hdr", tile + "/NODEM.hdr");
  form.DOTree->SetDirectory(QString::fromStdString(tile));
  form.DOTreeDblClick();
  const std::string out = tmp / "keep.txt";
  test::WriteFile(out, "keep me");
  ChooseOutput(out);
  RunFromEventLoop(form.ToASCII);

  EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Can not open file"});
  EXPECT_EQ(test::ReadFile(out), "keep me");
  EXPECT_FALSE(std::filesystem::exists(tile + "/NODEM.dem"));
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

TEST_F(TextConversionWindow, ReadOnlyTileConvertsAndCommaSeparatorIsUsed) {
  const std::string tile = tmp / "RO";
  std::filesystem::create_directories(tile);
  std::filesystem::copy_file(sampleDir + "/LUX30.hdr", tile + "/RO.hdr");
  std::filesystem::copy_file(sampleDir + "/LUX30.dem", tile + "/RO.dem");
  std::filesystem::permissions(tile + "/RO.dem", std::filesystem::perms::owner_read);
  std::filesystem::permissions(tile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SetDecimalSeparator(',');
  form.DOTree->SetDirectory(QString::fromStdString(tile));
  form.DOTreeDblClick();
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
