// The main of the benchmarks that run windows: one application object, no
// display needed, and every message box answered at once, so nothing waits.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "forms/Forms.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  forms::Application application(argc, argv);
  forms::setMsgBoxHandler([](const forms::MsgBoxCall&) { return forms::vbOK; });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  forms::discardAll();
  return 0;
}
