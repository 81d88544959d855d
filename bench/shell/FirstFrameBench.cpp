// The start as a user sees it: from loading the main window to its first
// frame, painted. Each iteration starts the program on a database with
// readings and, in turn with it, on an empty one (the floor: the same
// windows with nothing to list), so that the counters give their ratio in
// the same run. bench/README.md tells how to read the output.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QPixmap>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/Frame.h"
#include "bench/StartProgram.h"
#include "bench/ZoneFolders.h"
#include "database/DataFolder.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace shellbench {
const std::string& folderFor(const benchmark::State& state);
}

namespace {

void BM_FirstFrame(benchmark::State& state) {
  support::ScopedEnv appData("AppData", shellbench::folderFor(state));
  for (auto _ : state) {
    state.PauseTiming();
    support::resetProgramState();
    state.ResumeTiming();
    forms::guarded([] { Form1::instance().Show(); });
    if (forms::ending()) std::abort();  // a start-up that failed measures nothing
    const QPixmap frame = Form1::instance().widget()->grab();
    benchmark::DoNotOptimize(frame.cacheKey());
  }
  support::resetProgramState();
  state.SetLabel(state.range(0) ? "100,000 readings per zone" : "empty database");
}

BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- The first full frame beside the empty start --------------------------------

// The readings list of the zone on show (zone 1), as a user scrolls it.
QAbstractItemModel* readingsList(Form1& f) {
  return static_cast<QTableView*>(f.DataGrid301[0].widget())->model();
}

// A start to its first frame: functions of their own, so that
// valgrind --tool=callgrind --toggle-collect='*startToFrame*' counts the
// start on readings and '*emptyStartToFrame*' the floor.
[[gnu::noipa]] bench::Clock::time_point startToFrame() {
  return bench::untilFirstFrame(bench::startProgram().widget());
}
[[gnu::noipa]] bench::Clock::time_point emptyStartToFrame() {
  return bench::untilFirstFrame(bench::startProgram().widget());
}

struct Start {
  double frameMs = 0;     // to the first frame
  double countedMs = 0;   // to the readings list's scroll bar over all its rows
  double durableMs = 0;   // to the start's backup copy made durable
};

Start startOn(const std::string& folder, bool empty = false) {
  support::ScopedEnv appData("AppData", folder);
  support::resetProgramState();
  Start start;
  const bench::Clock::time_point began = bench::Clock::now();
  const bench::Clock::time_point frame = empty ? emptyStartToFrame() : startToFrame();
  start.frameMs = std::chrono::duration<double, std::milli>(frame - began).count();
  // The lists may show before their rows are counted; the count then comes
  // from the event loop.
  Form1& f = Form1::instance();
  const long rows = f.Adodc1.Recordset().RecordCount();
  while (readingsList(f)->rowCount() != rows) {
    if (bench::millisecondsSince(began) > 10000) std::abort();  // a count that never comes
    forms::processEvents();
  }
  start.countedMs = bench::millisecondsSince(began);
  database::waitForBackup();
  start.durableMs = bench::millisecondsSince(began);
  support::resetProgramState();
  return start;
}

const std::string& emptyFolder() {
  static support::TempDataFolder folder;
  static const bool made = [] {
    support::FixtureDb(folder.database()).defaultPatients();
    return true;
  }();
  (void)made;
  return folder.path();
}

void timeStarts(benchmark::State& state, const std::string& folder) {
  // The first start of a run loads what the process keeps for later ones
  // (fonts, styles, plugins): it is timed by neither side.
  {
    support::ScopedEnv appData("AppData", emptyFolder());
    support::resetProgramState();
    bench::untilFirstFrame(bench::startProgram().widget());
    database::waitForBackup();
    support::resetProgramState();
  }
  bench::AgainstFloor times;
  double counted = 0, durable = 0;
  for (auto _ : state) {
    const Start full = startOn(folder);
    const Start empty = startOn(emptyFolder(), true);
    times.add(state, full.frameMs, empty.frameMs);
    counted += full.countedMs;
    durable += full.durableMs;
  }
  times.report(state);
  state.counters["counted_ms"] = benchmark::Counter(counted, benchmark::Counter::kAvgIterations);
  state.counters["durable_ms"] = benchmark::Counter(durable, benchmark::Counter::kAvgIterations);
}

// Three zones of 100,000 readings each, zone 1 on show.
void BM_FirstFullFrame(benchmark::State& state) {
  timeStarts(state, shellbench::folderFor(state));
  state.SetLabel("3 zones of 100,000 readings");
}

// All readings in zone 1, the zone the start shows.
void BM_FirstFullFrameOneZone(benchmark::State& state) {
  timeStarts(state, bench::zoneFolder(state.range(0)));
  state.SetLabel(std::to_string(state.range(0)) + " readings in zone 1");
}

BENCHMARK(BM_FirstFullFrame)->Arg(1)->ArgName("full")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFullFrameOneZone)
    ->ArgName("readings")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
