/*
 * Checks that an error escaping an event handler is shown in one error box and does not stop the
 * event loop. Other queued work still runs after it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "platform/Errors.h"
#include "tests/support/ScriptedDialogs.h"

namespace orolith {
namespace {

class Throwing : public QObject {
 public:
  int after = 0;
  bool event(QEvent* e) override {
    // Throws out of Qt's event dispatch.
    if (e->type() == QEvent::User) throw RangeCheckError();
    return QObject::event(e);
  }
};

TEST(ErrorHandler, EscapedErrorIsShownAndTheLoopGoesOn) {
  test::ScriptedDialogs dialogs;
  Throwing target;
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  bool ranAfter = false;
  QTimer::singleShot(0, [&] { ranAfter = true; });
  // Two passes: the second gives the zero-delay timer its turn after the throw.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.Errors().size(), 1u);
  EXPECT_EQ(dialogs.Errors()[0], "Range check error");
  EXPECT_TRUE(ranAfter);
}

}  // namespace
}  // namespace orolith
