// The statistics buttons, each click timed whole (boxes written and, for a
// maximum or minimum, its list queried and shown), on zones of 10,000,
// 100,000 and 1,000,000 readings, next to plain queries that read the same
// rows straight from the engine (the floor of each click).
//
// A click comes in two kinds (second argument): 0 repeats the click on data
// that did not change since the last one; 1 writes to the database first
// (outside the timing), so the click's refreshes must query again, as the
// first click after a download or a deletion does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ado/Adodc.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "statistics/ExtremeListWindow.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"

namespace {

int messages = 0;

// The zone that holds a given number of readings: a reading a day from
// 01/01/2001 on, numbered 1..n, first names "Zone<zone>".
int zoneOf(long readings) {
  switch (readings) {
    case 100000:
      return 1;
    case 10000:
      return 2;
    default:
      return 3;
  }
}
constexpr long ZoneReadings[] = {100000, 10000, 1000000};

void fill(const std::string& database) {
  support::FixtureDb fixture(database);
  fixture.defaultPatients();
  for (int zone = 1; zone <= 3; ++zone) fixture.readings(zone, ZoneReadings[zone - 1], "Zone" + std::to_string(zone));
}

// Filling the zones takes a while: with STATISTICS_BENCH_DATA naming a
// folder, the data stays there for the next run.
const std::string& folder() {
  static const std::string path = [] {
    if (const char* kept = std::getenv("STATISTICS_BENCH_DATA"); kept && *kept) {
      std::filesystem::create_directories(kept);
      const std::string database = std::string(kept) + "/blood.mdb";
      if (!std::filesystem::exists(database)) fill(database);
      return std::string(kept);
    }
    static support::TempDataFolder data;
    fill(data.database());
    return data.path();
  }();
  return path;
}

// A year in the middle of the zone's readings, and its first and last day.
int middleYear(long readings) { return 2001 + static_cast<int>(readings / 2 / 365); }
// The zone's last reading is on this day (the fixture's n-th day).
com::DateValue lastDay(long readings) {
  return com::DateValue{com::makeDate(2001, 1, 1).serial + static_cast<double>(readings - 1)};
}

enum class Span { None, Year, Whole };

void setUp(Form1& f, int index, int group, Span span, long readings) {
  // Options and pickers of the tab: group 0 average, 1 systolic.
  auto& byDate = group == 0 ? f.Option301 : f.Option303;
  auto& allData = group == 0 ? f.Option302 : f.Option304;
  auto& from = group == 0 ? f.DTPicker301 : f.DTPicker303;
  auto& to = group == 0 ? f.DTPicker302 : f.DTPicker304;
  if (span == Span::None) {
    allData[index].setValue(true);
    return;
  }
  byDate[index].setValue(true);
  if (span == Span::Year) {
    from[index].setValue(com::makeDate(middleYear(readings), 1, 1, 9, 0));
    to[index].setValue(com::makeDate(middleYear(readings), 12, 31, 9, 0));
  } else {
    from[index].setValue(com::makeDate(2001, 1, 1, 9, 0));
    to[index].setValue(lastDay(readings));
  }
}

// Changes the database without changing what any query reads, so that the
// next refresh finds its source changed.
void touchDatabase() { ado::openConnection(folder() + "/blood.mdb")->execute("UPDATE usernumber SET total = total"); }

using Click = void (*)(Form1&, int);

// One click and the frame after it; a function of its own, so that
// valgrind --tool=callgrind --toggle-collect='*clickAndFrame*' counts the
// click alone.
[[gnu::noinline]] void clickAndFrame(Click click, Form1& f, int index) {
  click(f, index);
  forms::processEvents();
}

void timeClicks(benchmark::State& state, int group, Span span, Click click) {
  const long readings = state.range(0);
  const bool changed = state.range(1) != 0;
  const int index = zoneOf(readings) - 1;
  support::ScopedEnv appData("AppData", folder());
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  f.main3.setTab(index);
  forms::processEvents();
  setUp(f, index, group, span, readings);
  messages = 0;
  clickAndFrame(click, f, index);  // the list window's first load is not what a click costs
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      touchDatabase();
      state.ResumeTiming();
    }
    clickAndFrame(click, f, index);
  }
  if (messages) state.SkipWithError("a click showed a message box");
  state.counters["readings"] = static_cast<double>(readings);
  support::resetProgramState();
}

void BM_AverageAllData(benchmark::State& state) {
  timeClicks(state, 0, Span::None, [](Form1& f, int i) { f.AVG301[i].click(); });
}
void BM_AverageBySpan(benchmark::State& state) {
  timeClicks(state, 0, Span::Year, [](Form1& f, int i) { f.AVG301[i].click(); });
}
void BM_MaximumAllDataWithList(benchmark::State& state) {
  timeClicks(state, 1, Span::None, [](Form1& f, int i) { f.MAX301[i].click(); });
}
void BM_MaximumBySpanWithList(benchmark::State& state) {
  timeClicks(state, 1, Span::Year, [](Form1& f, int i) { f.MAX301[i].click(); });
}
// A span over every reading of the zone: its list has as many rows as the
// all-data list.
void BM_MinimumByWholeSpanWithList(benchmark::State& state) {
  timeClicks(state, 1, Span::Whole, [](Form1& f, int i) { f.MIN301[i].click(); });
}

// ---- The same rows read with the engine alone --------------------------------

std::string zoneTest(long readings) { return "Remark = '" + std::to_string(zoneOf(readings)) + "'"; }

// What the statistics grid holds: every reading of the zone, newest first.
std::string statisticsRows(long readings) {
  return "SELECT `Number`, FirstName, LastName, Date1, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure1 WHERE " +
         zoneTest(readings) + " ORDER BY Date1 DESC, `Time` DESC";
}
// A result list: the readings of one systolic value (the fixture's highest
// is 179, its lowest 90), within two days when given, read through the
// value's index, the fastest way whatever the days.
std::string listRows(long readings, const char* value, const std::string& from = "", const std::string& to = "") {
  std::string sql =
      "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM bloodpresure INDEXED BY "
      "bloodpresure_zone_systolic WHERE " +
      zoneTest(readings) + " AND Systolic1 = '" + value + "'";
  if (!from.empty()) sql += " AND Date1 BETWEEN '" + from + "' AND '" + to + "'";
  return sql + " ORDER BY `Number` DESC, `Date` DESC, `Time` DESC";
}
std::string yearStart(long readings) { return std::to_string(middleYear(readings)) + "-01-01"; }
std::string yearEnd(long readings) { return std::to_string(middleYear(readings)) + "-12-31"; }

long readAll(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  long cells = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < columns; ++c, ++cells) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
  sqlite3_finalize(st);
  return cells;
}

template <class Read>
void timePlain(benchmark::State& state, Read read) {
  const long readings = state.range(0);
  sqlite3* db = nullptr;
  sqlite3_open_v2((folder() + "/blood.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  long cells = 0;
  for (auto _ : state) cells = read(db, readings);
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["readings"] = static_cast<double>(readings);
  sqlite3_close(db);
}

// The floor of an average, over all data or a span: the span is found among
// the grid's rows, so the whole grid is read either way.
void BM_FloorAverage(benchmark::State& state) {
  timePlain(state, [](sqlite3* db, long n) { return readAll(db, statisticsRows(n)); });
}
// For comparison: the span's rows alone, newest first.
void BM_PlainSpanRowsAlone(benchmark::State& state) {
  timePlain(state, [](sqlite3* db, long n) {
    return readAll(db, "SELECT `Number`, FirstName, LastName, Date1, `Time`, Systolic, Diastolic, Pulse FROM "
                       "bloodpresure1 WHERE " +
                           zoneTest(n) + " AND Date1 BETWEEN '" + yearStart(n) + "' AND '" + yearEnd(n) +
                           "' ORDER BY Date1 DESC, `Time` DESC");
  });
}
void BM_FloorMaximumAllData(benchmark::State& state) {
  timePlain(state, [](sqlite3* db, long n) { return readAll(db, statisticsRows(n)) + readAll(db, listRows(n, "179")); });
}
void BM_FloorMaximumBySpan(benchmark::State& state) {
  timePlain(state, [](sqlite3* db, long n) {
    return readAll(db, statisticsRows(n)) + readAll(db, listRows(n, "179", yearStart(n), yearEnd(n)));
  });
}
void BM_FloorMinimumByWholeSpan(benchmark::State& state) {
  timePlain(state, [](sqlite3* db, long n) {
    return readAll(db, statisticsRows(n)) + readAll(db, listRows(n, "90", "2001-01-01", "9999-12-31"));
  });
}

void clicks(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MinTime(1.0)->ArgNames({"readings", "changed"});
  for (long n : {10000L, 100000L, 1000000L})
    for (int changed : {0, 1}) b->Args({n, changed});
}
void floors(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->MinTime(1.0)->ArgNames({"readings"});
  for (long n : {10000L, 100000L, 1000000L}) b->Args({n});
}

BENCHMARK(BM_AverageAllData)->Apply(clicks);
BENCHMARK(BM_AverageBySpan)->Apply(clicks);
BENCHMARK(BM_FloorAverage)->Apply(floors);
BENCHMARK(BM_PlainSpanRowsAlone)->Apply(floors);
BENCHMARK(BM_MaximumAllDataWithList)->Apply(clicks);
BENCHMARK(BM_FloorMaximumAllData)->Apply(floors);
BENCHMARK(BM_MaximumBySpanWithList)->Apply(clicks);
BENCHMARK(BM_FloorMaximumBySpan)->Apply(floors);
BENCHMARK(BM_MinimumByWholeSpanWithList)->Apply(clicks);
BENCHMARK(BM_FloorMinimumByWholeSpan)->Apply(floors);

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
