// The statistics buttons on a zone of 100,000 readings, each click timed
// whole (boxes written and, for a maximum, its list queried and shown),
// next to plain queries that read the same rows straight from the engine.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "statistics/ExtremeListWindow.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

constexpr long ReadingsPerZone = 100000;
int messages = 0;

// Zone 1 holds a reading a day from 01/01/2001 on; the span is the year 2100.
const std::string& folder() {
  static support::TempDataFolder data;
  static const bool filled = [] {
    support::FixtureDb fixture(data.database());
    fixture.defaultPatients();
    for (int zone = 1; zone <= 3; ++zone) fixture.readings(zone, ReadingsPerZone, "Zone" + std::to_string(zone));
    return true;
  }();
  (void)filled;
  return data.path();
}

void spanOf2100(Form1& f) {
  f.Option303[0].setValue(true);
  f.DTPicker303[0].setValue(com::makeDate(2100, 1, 1, 9, 0));
  f.DTPicker304[0].setValue(com::makeDate(2100, 12, 31, 9, 0));
}

template <class Click>
void timeClicks(benchmark::State& state, Click click, bool bySpan = false) {
  support::ScopedEnv appData("AppData", folder());
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  if (bySpan) spanOf2100(f);
  messages = 0;
  for (auto _ : state) {
    click(f);
    forms::processEvents();
  }
  if (messages) state.SkipWithError("a click showed a message box");
  benchmark::DoNotOptimize(f.Text325[0].Text());
  support::resetProgramState();
}

void BM_AverageClick(benchmark::State& state) {
  timeClicks(state, [](Form1& f) { f.AVG301[0].click(); });
}

void BM_MaximumClickWithItsList(benchmark::State& state) {
  timeClicks(state, [](Form1& f) { f.MAX301[0].click(); });
}

void BM_MaximumClickBySpanWithItsList(benchmark::State& state) {
  timeClicks(state, [](Form1& f) { f.MAX301[0].click(); }, true);
}

// ---- The same rows read with the engine alone --------------------------------

const char* const StatisticsRows =
    "SELECT `Number`, FirstName, LastName, Date1, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure1 "
    "WHERE Remark = '1' ORDER BY Date1 DESC, `Time` DESC";
// The fixture's highest systolic value is 179.
const char* const ListRows =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure1 WHERE Remark = '1' "
    "AND Systolic1 = '179' ORDER BY `Number` DESC, `Date` DESC, `Time` DESC";
const char* const SpanListRows =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure1 WHERE Remark = '1' "
    "AND Systolic1 = '179' AND Date1 BETWEEN '2100-01-01' AND '2100-12-31' "
    "ORDER BY `Number` DESC, `Date` DESC, `Time` DESC";

long readAll(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  long cells = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c, ++cells) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
  sqlite3_finalize(st);
  return cells;
}

template <class Read>
void timePlain(benchmark::State& state, Read read) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((folder() + "/blood.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  long cells = 0;
  for (auto _ : state) cells = read(db);
  state.counters["cells"] = static_cast<double>(cells);
  sqlite3_close(db);
}

void BM_PlainAverageRows(benchmark::State& state) {
  timePlain(state, [](sqlite3* db) { return readAll(db, StatisticsRows); });
}

void BM_PlainMaximumRows(benchmark::State& state) {
  timePlain(state, [](sqlite3* db) { return readAll(db, StatisticsRows) + readAll(db, ListRows); });
}

void BM_PlainSpanMaximumRows(benchmark::State& state) {
  timePlain(state, [](sqlite3* db) { return readAll(db, StatisticsRows) + readAll(db, SpanListRows); });
}

BENCHMARK(BM_AverageClick)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainAverageRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaximumClickWithItsList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainMaximumRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MaximumClickBySpanWithItsList)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainSpanMaximumRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  forms::Application application(argc, argv);
  forms::setMsgBoxHandler([](const forms::MsgBoxCall&) {
    ++messages;
    return forms::vbOK;
  });
  benchmark::Initialize(&argc, argv);
  folder();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  forms::discardAll();
  return 0;
}
