// Ctrl+End in the readings list of a zone of 10,000, 100,000 and 1,000,000
// readings: from the key press until the main window is painted with the
// list on its last row, the list fresh from its query as after a start or
// a zone switch; the counter "repaint_ms" is a repaint of the same window
// with nothing changed, the painting part of the floor. Next to it, the
// engine's part: the list's query run straight through the engine, read to
// its last row, and the rows a screen shows at the end read alone by the
// query turned around.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "bench/ZoneFolders.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

std::string label(const benchmark::State& state) { return std::to_string(state.range(0)) + " readings in the zone"; }

void key(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(type, key, modifiers);
  QApplication::sendEvent(target, &event);
}

void BM_CtrlEndInReadingsList(benchmark::State& state) {
  const long readings = state.range(0);
  support::ScopedEnv appData("AppData", bench::zoneFolder(readings));
  support::resetProgramState();
  Form1& main = bench::startProgramSettled();
  QWidget* list = main.DataGrid301[0].widget();
  list->setFocus();
  forms::processEvents();
  double repaint = 0;
  for (auto _ : state) {
    main.Adodc1.Refresh();  // the list as its query leaves it, on its first row
    forms::processEvents();
    const auto began = std::chrono::steady_clock::now();
    key(list, QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    key(list, QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    forms::processEvents();
    main.widget()->repaint();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    if (main.Adodc1.Recordset().AbsolutePosition() != readings) std::abort();  // it did not reach the end
    const auto painted = std::chrono::steady_clock::now();
    main.widget()->repaint();
    repaint += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - painted).count();
  }
  state.counters["repaint_ms"] = benchmark::Counter(repaint, benchmark::Counter::kAvgIterations);
  support::resetProgramState();
  state.SetLabel(label(state));
}

// Times sql on the zone's file, the six columns read of the rows after the
// first readAfter; a run that steps other than `expected` rows is no floor.
void timePlain(benchmark::State& state, const char* sql, long readAfter, long expected) {
  const bench::ReadOnlyDatabase db(bench::zoneFolder(state.range(0)) + "/blood.mdb");
  long rows = 0;
  for (auto _ : state) rows = db.readRows(sql, 6, readAfter);
  if (rows != expected) std::abort();
  state.SetLabel(label(state));
}

// The floor: the list's query in SQLite's own dialect, stepped to its last
// row with every column of the rows a screen shows at the end read.
void BM_ReadingsListToItsEndPlain(benchmark::State& state) {
  const long readings = state.range(0);
  timePlain(state,
            "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark = '1' "
            "ORDER BY `Number`desc, `Date`desc, `Time`desc ",
            readings - 40, readings);
}

// The rows a screen shows at the end of the list, read alone.
void BM_ReadingsListLastRowsPlain(benchmark::State& state) {
  timePlain(state,
            "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark = '1' "
            "ORDER BY `Number`, `Date`, `Time` LIMIT 40",
            0, 40);
}

BENCHMARK(BM_CtrlEndInReadingsList)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ReadingsListToItsEndPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadingsListLastRowsPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
