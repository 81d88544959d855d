// The first full frame: the main window built from its layout, started on
// the database and painted once, as a user starting the program sees it.
#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "forms/Forms.h"
#include "shell/Form1.h"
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

}  // namespace
