// The start of the program to its first full frame, on an empty database and
// on one of 100,000 readings in each of three zones, in one run; beside it
// the time from the start until the backup of the start is durable.
#include <benchmark/benchmark.h>

#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "database/DataFolder.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long ReadingsPerZone = 100000;

struct Folders {
  support::TempDataFolder empty;
  support::TempDataFolder full;
  Folders() {
    support::FixtureDb(empty.database()).defaultPatients();
    support::FixtureDb fixture(full.database());
    fixture.defaultPatients();
    for (int zone = 1; zone <= 3; ++zone) fixture.readings(zone, ReadingsPerZone, "Zone" + std::to_string(zone));
  }
};

Folders& folders() {
  static Folders f;
  return f;
}

double millisecondsSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Timed: from loading the main window until it is painted in full. The
// backup's copy runs meanwhile; the counter "durable_ms" is the time from
// the same start until the copy is durable under its name.
void BM_FirstFullFrame(benchmark::State& state) {
  support::ScopedEnv appData("AppData", state.range(0) ? folders().full.path() : folders().empty.path());
  double durable = 0;
  for (auto _ : state) {
    support::resetProgramState();
    const Clock::time_point began = Clock::now();
    forms::guarded([] { Form1::instance().Show(); });
    if (forms::ending()) std::abort();  // a start-up that failed measures nothing
    forms::processEvents();
    Form1::instance().widget()->repaint();
    state.SetIterationTime(millisecondsSince(began) / 1000);
    database::waitForBackup();
    durable += millisecondsSince(began);
  }
  support::resetProgramState();
  state.counters["durable_ms"] = benchmark::Counter(durable, benchmark::Counter::kAvgIterations);
  state.SetLabel(state.range(0) ? "100,000 readings in each of three zones" : "empty database");
}

BENCHMARK(BM_FirstFullFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  forms::Application application(argc, argv);
  forms::setMsgBoxHandler([](const forms::MsgBoxCall&) { return forms::vbOK; });
  benchmark::Initialize(&argc, argv);
  folders();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  forms::discardAll();
  return 0;
}
