#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/gui/RelayProgressBar.h"

namespace orolith {
namespace {

class CountingBar : public ProgressBar {
 public:
  int applies = 0;

 protected:
  void Changed() override { ++applies; }
};

// A worker moves the bar a million times; the user-interface thread sees a
// few dozen updates a second and ends on the exact last state.
TEST(RelayProgressBar, CoalescesAWorkersUpdatesAndEndsExact) {
  QObject context;
  CountingBar shown;
  RelayProgressBar relay(&context, shown);
  std::atomic<bool> done{false};
  QElapsedTimer clock;
  clock.start();
  std::thread worker([&] {
    relay.SetMax(1000000);
    for (int i = 1; i <= 1000000; ++i) relay.SetPosition(i);
    relay.SetVisible(false);
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  worker.join();
  // The last state is on its way; it arrives, however late.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.Position() == 1000000 && !shown.Visible(); }, 20000))
      << shown.Position();
  const double seconds = clock.elapsed() / 1000.0;

  EXPECT_EQ(shown.Max(), 1000000);
  // Each delivery sets range, position and visibility: four changes.
  const int deliveries = shown.applies / 4;
  EXPECT_GE(deliveries, 1);
  EXPECT_LE(deliveries, 65 * seconds + 3) << seconds << " s";
}

}  // namespace
}  // namespace orolith
