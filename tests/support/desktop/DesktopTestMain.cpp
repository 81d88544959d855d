// GoogleTest main for the window tests on a desktop: the tests run on real
// windows on a private X display with a window manager. Listing the tests
// (as the build does) needs no display. Started as a child, it plays the
// role the parent test asked for, on the parent's display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "forms/Runtime.h"
#include "support/ChildProcess.h"
#include "support/Desktop.h"

int main(int argc, char** argv) {
  if (const int status = support::playChildRole(); status >= 0) return status;
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<support::Desktop> desktop;
  if (listing) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else {
    desktop = std::make_unique<support::Desktop>();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  int status = 0;
  {
    forms::Application application(argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
