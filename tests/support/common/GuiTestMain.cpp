// GoogleTest main for window tests: one application object for the run;
// or, started as a child, the role the parent test asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "forms/Runtime.h"
#include "support/ChildProcess.h"

int main(int argc, char** argv) {
  // Window tests need no display: run offscreen unless told otherwise (the
  // build lists the tests without the test environment).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (const int status = support::playChildRole(); status >= 0) return status;
  testing::InitGoogleTest(&argc, argv);
  forms::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
