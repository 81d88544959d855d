// GoogleTest main of the download tests, with one application object for
// the run. Started with TENSIWIN_DOWNLOAD_CHILD set, the binary instead
// plays the child of a test that needs a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ChildProcess.h"
#include "forms/Runtime.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (const char* role = std::getenv(dltest::ChildRoleVariable); role && *role) {
    forms::Application application(argc, argv);
    return dltest::runChild(role);
  }
  testing::InitGoogleTest(&argc, argv);
  forms::Application application(argc, argv);
  return RUN_ALL_TESTS();
}
