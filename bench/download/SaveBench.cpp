// Save of 99 staged readings into a zone that already holds 100,000, from
// the click to the closed window, and how many commits it takes.
//
// The data layer reads a large record set on demand and finishes every such
// read before the first write on its connection; the three lists open while
// the save window is (the main window's readings and statistics, the save
// window's stored readings) are finished at Save's first write. Argument 1
// finishes them before the click, so the time is Save's own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "download/Form5.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

constexpr long kStored = 100000;
constexpr int kStaged = 99;

std::uint32_t commitCounter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[28] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  return (std::uint32_t{h[24]} << 24) | (std::uint32_t{h[25]} << 16) | (std::uint32_t{h[26]} << 8) | h[27];
}

// 99 readings newer than anything stored, a new run of days each time.
void stage(support::FixtureDb& db, long firstDay) {
  db.exec("DELETE FROM savedata");
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
          "INSERT INTO savedata (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark) "
          "SELECT i, strftime('%m/%d/%Y', '2300-01-01', '+' || (? + i) || ' days'), '9:05 AM', '121', '081', 70, '01' "
          "FROM n",
          {kStaged, firstDay});
}

void BM_SaveIntoLargeZone(benchmark::State& state) {
  support::resetProgramState();
  support::TempDataFolder folder;
  support::MsgBoxRecorder boxes;
  support::FixtureDb db(folder.database());
  db.settings(1, 0, 99).defaultPatients().readings(1, kStored);
  bench::startProgramSettled();

  long day = 0;
  double commits = 0;
  double loadSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    stage(db, day);
    day += kStaged;
    forms::processEvents();
    const auto loadStart = std::chrono::steady_clock::now();
    forms::instance<Form5>().Show();
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    if (state.range(0) == 1) db.exec("DELETE FROM savedata WHERE 0");  // a write: the reads finish here
    const std::uint32_t before = commitCounter(folder.database());
    state.ResumeTiming();

    forms::instance<Form5>().Command1.click();

    state.PauseTiming();
    commits += commitCounter(folder.database()) - before;
    state.ResumeTiming();
  }
  state.counters["commits_per_save"] = benchmark::Counter(commits / static_cast<double>(state.iterations()));
  state.counters["window_load_ms"] = benchmark::Counter(1000 * loadSeconds / static_cast<double>(state.iterations()));
  state.counters["zone_rows"] = benchmark::Counter(static_cast<double>(db.count("SELECT COUNT(*) FROM bloodpresure")));
  state.counters["messages"] = benchmark::Counter(static_cast<double>(boxes.count()));
  support::resetProgramState();
}
BENCHMARK(BM_SaveIntoLargeZone)->ArgName("readsFinishedFirst")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
