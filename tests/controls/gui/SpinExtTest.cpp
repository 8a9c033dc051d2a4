#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/gui/cmSpinExt.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "tests/support/ScriptedDialogs.h"

namespace orolith {
namespace {

std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }

QRect CursorRect(const QLineEdit& edit) { return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect(); }

QAction* FindAction(const QMenu& menu, const QString& caption) {
  for (QAction* action : menu.actions())
    if (action->text().section('\t', 0, 0) == caption) return action;
  return nullptr;
}

// Puts the process decimal separator back whatever a test does.
class SeparatorGuard {
 public:
  explicit SeparatorGuard(char separator) { SetDecimalSeparator(separator); }
  ~SeparatorGuard() { SetDecimalSeparator('.'); }
};

struct Limits {
  float minValue = 0, maxValue = 0, increment = 1;
  bool valueCorrection = false, editorEnabled = false;
};

void Apply(TSpinExt& spin, const Limits& s) {
  spin.SetMinValue(s.minValue);
  spin.SetMaxValue(s.maxValue);
  spin.SetIncrement(s.increment);
  spin.SetValueCorrection(s.valueCorrection);
  spin.SetEditorEnabled(s.editorEnabled);
}

TEST(SpinExt, StartsAtZeroWithoutBounds) {
  TSpinExt spin;
  EXPECT_EQ(Text(spin), "0");
  EXPECT_EQ(spin.Value(), 0.0f);
  EXPECT_EQ(spin.Increment(), 1.0f);
  EXPECT_EQ(spin.MinValue(), 0.0f);
  EXPECT_EQ(spin.MaxValue(), 0.0f);
  EXPECT_FALSE(spin.EditorEnabled());
  EXPECT_FALSE(spin.ValueCorrection());
  EXPECT_FALSE(spin.isReadOnly());
  EXPECT_EQ(spin.Button()->size(), QSize(15, 17));
  EXPECT_EQ(spin.Button()->FocusControl(), &spin);
}

TEST(SpinExt, WritingBoundsSnapsAndFormats) {
  const Limits none;
  const Limits lat{-90, 90};
  const Limits inverted{5, 1};
  const Limits grid{0, 10, 0.5f, true, true};
  const Limits gridWithoutEditor{0, 10, 0.5f, true, false};
  struct Case {
    Limits setup;
    char separator;
    float v;
    const char* text;
  };
  const Case cases[] = {
      {none, '.', 1234.5f, "1234.5"},
      {none, '.', -7, "-7"},
      {lat, '.', 100, "90"},
      {lat, '.', -100, "-90"},
      {lat, '.', NAN, "-90"},
      {inverted, '.', 3, "5"},
      {inverted, '.', 7, "1"},
      {none, '.', 0.1f, "0.100000001490116"},
      {none, '.', 0.25f, "0.25"},
      {none, '.', 0.0000152587890625f, "1.52587890625E-5"},
      {none, '.', 1125899906842624.0f, "1.12589990684262E15"},
      {none, '.', -0.5f, "-0.5"},
      {none, '.', 0.0f, "0"},
      {grid, '.', 3.7f, "3.5"},
      {grid, '.', 10, "10"},
      {grid, '.', 12, "10"},
      {gridWithoutEditor, '.', 3.75f, "3.75"},
      {none, ',', 0.1f, "0,100000001490116"},
      {none, ',', 1234.5f, "1234,5"},
      {none, ',', 0.0000152587890625f, "1,52587890625E-5"},
      {grid, ',', 3.7f, "3,5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " separator " + c.separator);
    SeparatorGuard separator(c.separator);
    TSpinExt spin;
    Apply(spin, c.setup);
    spin.SetValue(c.v);
    EXPECT_EQ(Text(spin), c.text);
  }
}

TEST(SpinExt, FailedSnapLeavesTheTextAndReachesTheWriter) {
  struct Case {
    Limits setup;
    float v;
    const char* message;
  };
  const Case cases[] = {
      {{0, 100000, 1, true, true}, 70000, "Range check error"},
      {{0, 100000, 0, true, true}, 3, "Floating point division by zero"},
      {{0, 100000, 0, true, true}, 0, "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TSpinExt spin;
    spin.setText("42");
    int changes = 0;
    spin.OnChange = [&] { ++changes; };
    Apply(spin, c.setup);
    try {
      spin.SetValue(c.v);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(Text(spin), "42");
    EXPECT_EQ(changes, 0);
  }
}

TEST(SpinExt, UnreadableTextReadsAsMinValueWithoutChangingIt) {
  struct Case {
    char separator;
    const char* text;
    float expected;
  };
  const Case cases[] = {
      {'.', "", -7},     {'.', "-", -7},      {'.', "12abc", -7}, {'.', "12 ", -7}, {'.', " 12", 12},
      {'.', "1.5e2", 150}, {'.', ".", 0},     {'.', "1e39", -7},  {',', "1,5", 1.5f}, {',', "1.5", -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' separator " + c.separator);
    SeparatorGuard separator(c.separator);
    TSpinExt spin;
    spin.SetMinValue(-7);
    spin.SetMaxValue(7);
    spin.setText(c.text);
    EXPECT_EQ(spin.Value(), c.expected);
    EXPECT_EQ(Text(spin), c.text);  // reading applies no bound either
  }
}

TEST(SpinExt, SettingBoundsOrIncrementDoesNotTouchTheText) {
  TSpinExt spin;
  spin.SetValue(150);
  spin.SetMinValue(-90);
  spin.SetMaxValue(90);
  spin.SetIncrement(0.25f);
  EXPECT_EQ(Text(spin), "150");
  EXPECT_EQ(spin.Value(), 150.0f);
}

TEST(SpinExt, OnChangeRunsOncePerRealChange) {
  TSpinExt spin;
  std::vector<std::string> seen;
  spin.OnChange = [&] { seen.push_back(Text(spin)); };
  spin.SetValue(0);  // same text
  EXPECT_TRUE(seen.empty());
  spin.SetValue(5);
  spin.SetValue(5);
  spin.setText("6");  // around SetValue, still a change of the text
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "6"}));
}

TEST(SpinExt, ErrorFromOnChangeReachesTheWriterAfterTheTextChanged) {
  TSpinExt spin;
  spin.OnChange = [] { throw RangeCheckError(); };
  EXPECT_THROW(spin.SetValue(3), RangeCheckError);
  EXPECT_EQ(Text(spin), "3");
}

// Error boxes that, when asked to, really open and take the focus from the
// window, as the program's do, until they have it.
class FocusTakingDialogs : public test::ScriptedDialogs {
 public:
  bool realBoxes = false;
  int boxesThatTookFocus = 0;

  void ErrorBox(const std::string& text) override {
    ScriptedDialogs::ErrorBox(text);
    if (!realBoxes) return;
    // Modal as the program's boxes are, for as long as it takes the box to
    // become the active window (a minute at most, never a hang).
    QMessageBox box(QMessageBox::Critical, "Orolith", QString::fromStdString(text));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    if (QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 60000)) ++boxesThatTookFocus;
    box.accept();
  }
};

// A shown window with the spin edit and a second field to move the focus to.
class SpinWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 100);
    spin = new TSpinExt(&window);
    spin->setGeometry(10, 10, 120, 30);
    other = new QLineEdit(&window);
    other->setGeometry(10, 50, 120, 30);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
  }

  void FocusSpin() {
    spin->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spin->hasFocus());
  }

  void Leave() {
    other->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(spin->hasFocus());
  }

  // Bounds -90..90, and OnExit and OnChange written down in order.
  void RecordFocusEvents() {
    spin->SetMinValue(-90);
    spin->SetMaxValue(90);
    spin->OnExit = [this] { events.push_back("exit " + Text(*spin)); };
    spin->OnChange = [this] { events.push_back("change " + Text(*spin)); };
  }

  // Puts the window in the background behind elsewhere.
  static void BringToFront(QWidget& elsewhere) {
    elsewhere.resize(100, 50);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &elsewhere; }));
  }

  // Brings the window back to the front after another one had it.
  void Reactivate() {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  FocusTakingDialogs dialogs;
  std::vector<std::string> events;
  QWidget window;
  TSpinExt* spin = nullptr;
  QLineEdit* other = nullptr;
};

TEST_F(SpinWindow, ErrorFromOnChangeDuringTypingIsShownOnceAndTheTextStays) {
  // The error box takes the focus: that is not leaving the field, whose
  // rewrite to 90 would fail a second time.
  dialogs.realBoxes = true;
  spin->SetMinValue(-90);
  spin->SetMaxValue(90);
  FocusSpin();
  spin->setText("15");
  spin->end(false);
  spin->OnChange = [] { throw ConvertError("selection broke"); };
  QTest::keyClick(spin, Qt::Key_0);
  EXPECT_EQ(dialogs.boxesThatTookFocus, 1);
  EXPECT_EQ(Text(*spin), "150");
  EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"selection broke"});
}

TEST_F(SpinWindow, ArrowKeysStepWithinTheBounds) {
  spin->SetMinValue(-90);
  spin->SetMaxValue(90);
  spin->SetValue(89.5f);
  FocusSpin();
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(Text(*spin), "90");
  QTest::keyClick(spin, Qt::Key_Down, Qt::ShiftModifier);  // modifiers are not looked at
  EXPECT_EQ(Text(*spin), "89");
  spin->SetIncrement(0.25f);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(Text(*spin), "88.75");
  EXPECT_EQ(dialogs.Beeps(), 0);
  EXPECT_TRUE(dialogs.Errors().empty());
}

TEST_F(SpinWindow, SnapErrorFromAnArrowKeyIsShownAndTheTextStays) {
  Apply(*spin, {0, 100000, 1, true, true});
  spin->setText("69999");
  FocusSpin();
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(Text(*spin), "69999");
  EXPECT_EQ(dialogs.Errors(), std::vector<std::string>{"Range check error"});
}

TEST_F(SpinWindow, LeavingTheFieldRewritesTheValue) {
  RecordFocusEvents();

  FocusSpin();
  spin->setText("abc");
  events.clear();
  Leave();
  EXPECT_EQ(Text(*spin), "-90");
  EXPECT_EQ(events, (std::vector<std::string>{"exit abc", "change -90"}));

  FocusSpin();
  spin->setText("150");
  events.clear();
  Leave();
  EXPECT_EQ(Text(*spin), "90");
  EXPECT_EQ(events, (std::vector<std::string>{"exit 150", "change 90"}));

  FocusSpin();
  events.clear();
  Leave();  // already in form: nothing changes
  EXPECT_EQ(events, (std::vector<std::string>{"exit 90"}));
}

TEST_F(SpinWindow, FocusArrivalSelectsAllWhenAutoSelectIsOn) {
  struct Case {
    const char* how;
    std::function<void()> arrive;
    bool selectsWithAutoSelect;
  };
  const Case cases[] = {
      {"Tab", [this] { QTest::keyClick(other, Qt::Key_Tab); }, true},
      {"Backtab", [this] { QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier); }, true},
      {"shortcut", [this] { spin->setFocus(Qt::ShortcutFocusReason); }, true},
      {"code", [this] { spin->setFocus(); }, true},
      {"left click", [this] { QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(5, 5)); }, false},
  };
  for (bool autoSelect : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.how) + (autoSelect ? " with" : " without") + " AutoSelect");
      spin->SetAutoSelect(autoSelect);
      spin->SetValue(12.5f);
      c.arrive();
      ASSERT_TRUE(spin->hasFocus());
      EXPECT_EQ(spin->selectedText(), autoSelect && c.selectsWithAutoSelect ? "12.5" : "");
      Leave();
    }
  }
}

// Another window, a message box, a popup menu or the menu bar taking the
// focus, and the focus coming back from it, are neither leaving the field nor
// arriving.
TEST_F(SpinWindow, FocusTakenByAnotherWindowOrAMenuIsNotLeaving) {
  struct Case {
    const char* what;
    std::function<void()> visit;
  };
  const Case cases[] = {
      {"another window",
       [] {
         QWidget elsewhere;
         BringToFront(elsewhere);
       }},
      {"a modal message box",
       [this] {
         QMessageBox box(QMessageBox::Information, "Orolith", "a message", QMessageBox::Ok, &window);
         box.setWindowModality(Qt::ApplicationModal);
         box.show();
         ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }));
       }},
      {"a popup menu",
       [this] {
         QMenu menu(&window);
         menu.addAction("an item");
         menu.popup(window.mapToGlobal(QPoint(20, 20)));
         ASSERT_EQ(QApplication::activePopupWidget(), &menu);
       }},
      {"the menu bar, by a menu's shortcut",
       [this] {
         QMenuBar bar(&window);
         QMenu* help = bar.addMenu("&Help");
         help->addAction("&About...");
         bar.show();
         QTest::keyClick(spin, Qt::Key_H, Qt::AltModifier);
         ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == help; }));
         ASSERT_FALSE(spin->hasFocus());
         QTest::keyClick(help, Qt::Key_Escape);
         QTest::keyClick(&bar, Qt::Key_Escape);
       }},
  };
  RecordFocusEvents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusSpin();
    spin->setText("150");
    spin->end(false);
    events.clear();
    c.visit();
    Reactivate();
    ASSERT_TRUE(spin->hasFocus());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Text(*spin), "150");
    EXPECT_EQ(spin->selectedText(), "");  // coming back is no arrival
    EXPECT_EQ(spin->cursorPosition(), 3);
    Leave();
    EXPECT_EQ(events, (std::vector<std::string>{"exit 150", "change 90"}));
  }
}

// A click on a control of a window in the background moves the focus there
// only when the window comes to the front.
TEST_F(SpinWindow, ClickIntoTheWindowInTheBackground) {
  auto clickFromBehind = [this](QWidget* target) {
    QWidget elsewhere;
    BringToFront(elsewhere);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    Reactivate();
  };
  RecordFocusEvents();
  FocusSpin();
  spin->setText("150");
  events.clear();
  clickFromBehind(other);  // the field is left
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(events, (std::vector<std::string>{"exit 150", "change 90"}));

  events.clear();
  clickFromBehind(spin);  // an arrival by a left press, which selects nothing
  EXPECT_TRUE(spin->hasFocus());
  EXPECT_EQ(spin->selectedText(), "");
  EXPECT_TRUE(events.empty());
}

TEST_F(SpinWindow, ClosingTheWindowIsLeaving) {
  RecordFocusEvents();
  FocusSpin();
  spin->setText("150");
  events.clear();
  window.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{"exit 150", "change 90"}));
}

TEST_F(SpinWindow, WrittenNumbersShowTheirStartAndTheToolTipTheWhole) {
  spin->resize(60, spin->height());
  const QString number = "5.74583339691162";
  auto showsStart = [&] {
    spin->repaint();  // the edit scrolls its text while painting
    return spin->cursorPosition() == 0 && CursorRect(*spin).center().x() < spin->TextArea().left() + 4;
  };
  // Written by code while another control has the focus, as a tile load does.
  spin->SetValue(5.745833333f);
  EXPECT_EQ(spin->text(), number);
  EXPECT_TRUE(showsStart());
  EXPECT_EQ(spin->toolTip(), number);

  // A step from the keyboard in the focused field.
  FocusSpin();
  spin->end(false);
  spin->SetIncrement(1);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->text(), "6.74583339691162");
  EXPECT_TRUE(showsStart());
  EXPECT_EQ(spin->toolTip(), "6.74583339691162");

  // Typing is an edit's: the cursor follows the typed text.
  QTest::keyClick(spin, Qt::Key_End);
  QTest::keyClick(spin, Qt::Key_Backspace);
  EXPECT_EQ(spin->cursorPosition(), number.size() - 1);
  EXPECT_EQ(spin->toolTip(), "6.7458333969116");

  // Leaving rewrites the value, which then shows its start, changed or not.
  Leave();
  EXPECT_TRUE(showsStart());
}

TEST_F(SpinWindow, TypedCharactersAreJudgedByKeyAccepted) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* before;  // all selected when it starts with '*'
    const char* after;
    int beeps;
  };
  const Case cases[] = {
      {Qt::Key_7, {}, "1", "17", 0},
      {Qt::Key_Minus, {}, "1", "1-", 0},
      {Qt::Key_Plus, {}, "1", "1+", 0},
      {Qt::Key_Period, {}, "1", "1.", 0},
      {Qt::Key_E, {}, "1", "1e", 0},
      {Qt::Key_Backspace, {}, "12", "1", 0},
      {Qt::Key_A, Qt::ControlModifier, "12", "12", 0},
      {Qt::Key_A, {}, "1", "1", 1},
      {Qt::Key_Comma, {}, "1", "1", 1},
      {Qt::Key_Space, {}, "1", "1", 1},
      {Qt::Key_Return, {}, "1", "1", 1},
      {Qt::Key_K, Qt::ControlModifier, "12", "12", 1},  // no deleting to the line end by a letter key
      {Qt::Key_Delete, {}, "*12", "", 0},               // not a character: the edit's own key
  };
  FocusSpin();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    const std::string before = c.before[0] == '*' ? c.before + 1 : c.before;
    spin->setText(QString::fromStdString(before));
    if (c.before[0] == '*')
      spin->selectAll();
    else
      spin->end(false);
    const int beeps = dialogs.Beeps();
    QTest::keyClick(spin, c.key, c.modifiers);
    EXPECT_EQ(Text(*spin), c.after);
    EXPECT_EQ(dialogs.Beeps() - beeps, c.beeps);
  }
  spin->setText("1");
  spin->end(false);
  QTest::keyClicks(spin, "E+5");
  EXPECT_EQ(Text(*spin), "1E+5");

  SeparatorGuard separator(',');
  spin->setText("1");
  spin->end(false);
  QTest::keyClick(spin, Qt::Key_Comma);
  QTest::keyClick(spin, Qt::Key_Period);
  EXPECT_EQ(Text(*spin), "1,");
}

TEST_F(SpinWindow, CutAndPasteNeedAnEnabledEditorThatIsNotReadOnly) {
  struct Case {
    bool editorEnabled, readOnly;
    bool allowed;
  };
  const Case cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  FocusSpin();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.editorEnabled) + std::to_string(c.readOnly));
    spin->SetEditorEnabled(c.editorEnabled);
    spin->setReadOnly(c.readOnly);
    const int beeps = dialogs.Beeps();

    QApplication::clipboard()->setText("5");
    spin->setText("12");
    spin->end(false);
    QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(*spin), c.allowed ? "125" : "12");

    spin->setText("34");
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(*spin), c.allowed ? "" : "34");

    // copying is never refused
    spin->setText("78");
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "78");

    // the same requests from the context menu (Qt leaves them out of a read-only field's menu)
    spin->setText("12");
    spin->end(false);
    for (const char* caption : {"&Paste", "Cu&t"}) {
      if (std::string(caption) == "Cu&t") spin->selectAll();
      QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), spin->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(spin, &menuEvent);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      QAction* action = FindAction(*menu, QLineEdit::tr(caption));
      EXPECT_EQ(action != nullptr, !c.readOnly);
      if (action) action->trigger();
      menu->close();
    }
    EXPECT_EQ(Text(*spin), c.allowed ? "" : "12");
    EXPECT_EQ(dialogs.Beeps(), beeps);
  }
}

TEST_F(SpinWindow, ReadOnlyStepsOnlyBeep) {
  spin->SetValue(3);
  spin->setReadOnly(true);
  int changes = 0;
  spin->OnChange = [&] { ++changes; };
  FocusSpin();
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::mouseClick(spin->Button(), Qt::LeftButton, {}, spin->Button()->UpRect().center());
  QTest::mouseClick(spin->Button(), Qt::LeftButton, {}, spin->Button()->DownRect().center());
  EXPECT_EQ(Text(*spin), "3");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(dialogs.Beeps(), 4);
}

TEST_F(SpinWindow, ButtonHalvesStepAndTakeTheFocusToTheEdit) {
  spin->SetIncrement(0.5f);
  ASSERT_FALSE(spin->hasFocus());
  QTest::mouseClick(spin->Button(), Qt::LeftButton, {}, spin->Button()->UpRect().center());
  EXPECT_EQ(Text(*spin), "0.5");
  EXPECT_TRUE(spin->hasFocus());
  EXPECT_FALSE(spin->Button()->hasFocus());
  QTest::mouseClick(spin->Button(), Qt::LeftButton, {}, spin->Button()->DownRect().center());
  QTest::mouseClick(spin->Button(), Qt::LeftButton, {}, spin->Button()->DownRect().center());
  EXPECT_EQ(Text(*spin), "-0.5");
}

// A clock the test advances: it says when it was asked to tick next.
class HandClock : public TSpinButton::RepeatClock {
 public:
  std::vector<int> starts;  // the intervals asked for, in order
  bool running = false;
  void Start(int ms) override {
    starts.push_back(ms);
    running = true;
  }
  void Stop() override { running = false; }
};

TEST_F(SpinWindow, HeldButtonHalfRepeatsAfterAPause) {
  int steps = 0;
  spin->OnChange = [&] { ++steps; };
  TSpinButton* button = spin->Button();
  HandClock clock;
  button->SetRepeatClock(&clock);
  const QPoint up = button->UpRect().center();
  QTest::mousePress(button, Qt::LeftButton, {}, up);
  EXPECT_EQ(steps, 1);  // the press itself steps
  EXPECT_EQ(clock.starts, std::vector<int>{400});  // no repeat before 400 ms
  button->RepeatTick();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(clock.starts, (std::vector<int>{400, 100}));  // then every 100 ms
  button->RepeatTick();
  button->RepeatTick();
  EXPECT_EQ(steps, 4);
  // Off the held half the repeats pause; back on it they go on.
  QTest::mouseMove(button, button->DownRect().center());
  button->RepeatTick();
  EXPECT_EQ(steps, 4);
  QTest::mouseMove(button, up);
  button->RepeatTick();
  EXPECT_EQ(steps, 5);
  EXPECT_TRUE(clock.running);
  QTest::mouseRelease(button, Qt::LeftButton, {}, up);
  EXPECT_FALSE(clock.running);
  EXPECT_EQ(spin->Value(), 5.0f);
  button->SetRepeatClock(nullptr);
}

// A step that fails while repeating stops the repeats and reaches the caller.
TEST_F(SpinWindow, FailingRepeatStopsRepeating) {
  TSpinButton* button = spin->Button();
  HandClock clock;
  button->SetRepeatClock(&clock);
  int steps = 0;
  spin->OnChange = [&] {
    if (++steps == 2) throw RangeCheckError();
  };
  QTest::mousePress(button, Qt::LeftButton, {}, button->UpRect().center());
  EXPECT_THROW(button->RepeatTick(), RangeCheckError);
  EXPECT_FALSE(clock.running);
  button->RepeatTick();  // a late tick of a stopped clock steps no more
  EXPECT_EQ(steps, 2);
  QTest::mouseRelease(button, Qt::LeftButton, {}, button->UpRect().center());
  button->SetRepeatClock(nullptr);
}

// The button's own timer repeats too, as long as the half is held.
TEST_F(SpinWindow, OwnTimerRepeatsWhileHeld) {
  int steps = 0;
  spin->OnChange = [&] { ++steps; };
  TSpinButton* button = spin->Button();
  QTest::mousePress(button, Qt::LeftButton, {}, button->UpRect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return steps >= 3; }, 20000)) << steps << " steps";
  QTest::mouseRelease(button, Qt::LeftButton, {}, button->UpRect().center());
  EXPECT_EQ(spin->Value(), static_cast<float>(steps));
}

TEST_F(SpinWindow, HeightNeverFallsBelowTheFontMinimum) {
  spin->resize(120, 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(spin->height(), spin->CalcMinHeight());

  const int system = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
  QFont big = spin->font();
  big.setPixelSize(60);
  spin->setFont(big);
  const int m = QFontMetrics(big).height();
  ASSERT_GT(m, system);
  EXPECT_EQ(spin->CalcMinHeight(), m + system / 4 + 6);  // the smaller height is the system font's
  EXPECT_EQ(spin->height(), spin->CalcMinHeight());  // a larger font raises the field at once

  QFont small = spin->font();
  small.setPixelSize(6);
  spin->setFont(small);
  const int ms = QFontMetrics(small).height();
  ASSERT_LT(ms, system);
  EXPECT_EQ(spin->CalcMinHeight(), ms + ms / 4 + 6);
  EXPECT_GE(spin->sizeHint().height(), spin->CalcMinHeight());
}

TEST_F(SpinWindow, ButtonSitsAtTheRightEdgeAndTheTextStaysLeftOfIt) {
  spin->resize(120, 40);
  EXPECT_EQ(spin->Button()->geometry(), QRect(120 - 15 - 5, 0, 15, 40 - 5));
  EXPECT_EQ(spin->TextArea().right(), spin->Button()->x() - 2 - 1);

  // A long text scrolled to its end keeps the cursor off the button.
  spin->setText("123456789012345678901234567890");
  spin->end(false);
  spin->repaint();  // the edit scrolls its text while painting
  // Qt pads the cursor's rectangle on both sides of the cursor line.
  const int cursorX = CursorRect(*spin).center().x();
  EXPECT_LT(cursorX, spin->Button()->x() - 2);
  EXPECT_GT(cursorX, spin->Button()->x() - 12);
}

}  // namespace
}  // namespace orolith
