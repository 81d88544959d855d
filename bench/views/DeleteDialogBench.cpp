// Opening the delete dialog on a zone of 10,000, 100,000 and 1,000,000
// readings: from the click on "Delete Data" until the dialog is painted in
// full, with the resident memory before the first opening and after the
// last closing (zone 2 holds 100 readings). Next to it, the floors: the
// dialog's query run straight through the engine with every row it returns
// read, and what the dialog needs of the engine to open, the zone counted
// and a first read of its rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "bench/ZoneFolders.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/Memory.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/Form9.h"

namespace {

const std::string database(long readings) { return bench::zoneFolder(readings) + "/blood.mdb"; }

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string label(const benchmark::State& state) { return std::to_string(state.range(0)) + " readings in the zone"; }

// Timed: the click on "Delete Data" until the dialog is painted. Each
// opening is closed again (not timed) by its close box, as a user does.
void BM_OpenDeleteDialog(benchmark::State& state) {
  const long readings = state.range(0);
  support::ScopedEnv appData("AppData", bench::zoneFolder(readings));
  support::resetProgramState();
  Form1& main = bench::startProgramSettled();
  forms::processEvents();
  const double before = support::residentMiB();
  double peak = before;
  for (auto _ : state) {
    const auto began = std::chrono::steady_clock::now();
    main.del1.click();
    forms::processEvents();
    Form9::instance().widget()->repaint();
    state.SetIterationTime(secondsSince(began));
    if (!forms::exists<Form9>() || Form9::instance().Combo2.ListCount() != readings) std::abort();
    peak = std::max(peak, support::residentMiB());
    Form9::instance().widget()->close();
    forms::processEvents();
  }
  const double after = support::residentMiB();
  state.counters["rss_before_MiB"] = before;
  state.counters["rss_open_MiB"] = peak;
  state.counters["rss_after_close_MiB"] = after;
  state.counters["rss_kept_MiB"] = after - before;
  support::resetProgramState();
  state.SetLabel(label(state));
}

// The dialog's query in SQLite's own dialect, every column of every row read.
void BM_DeleteDialogQueryPlain(benchmark::State& state) {
  const long readings = state.range(0);
  const bench::ReadOnlyDatabase db(database(readings));
  long rows = 0;
  for (auto _ : state)
    rows = db.readRows(
        "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure "
        "WHERE ( Remark = '1' ) ORDER BY `Number` , `Date`, `Time`",
        7);
  if (rows != readings) std::abort();
  state.SetLabel(label(state));
}

// What the dialog needs of the engine to open: the zone's readings counted
// (its lists' length) and the rows of a first read.
void BM_DeleteDialogCountPlain(benchmark::State& state) {
  const long readings = state.range(0);
  const bench::ReadOnlyDatabase db(database(readings));
  long counted = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM bloodpresure WHERE Remark = '1'", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) counted = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    db.readRows(
        "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark FROM Bloodpresure "
        "WHERE ( Remark = '1' ) ORDER BY `Number` , `Date`, `Time` LIMIT 256",
        7);
  }
  if (counted != readings) std::abort();
  state.SetLabel(label(state));
}

BENCHMARK(BM_OpenDeleteDialog)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_DeleteDialogQueryPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DeleteDialogCountPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
