// The main of the test binaries that need no toolkit.
#include <gtest/gtest.h>

#include "platform/NumberFormat.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  orolith::SetDecimalSeparator('.');
  return RUN_ALL_TESTS();
}
