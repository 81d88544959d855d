// The statistics buttons as a user clicks them, on zones of 10,000, 100,000
// and 1,000,000 readings: each iteration brings the window into the state
// the user meets, clicks the real button, and stops when the result is
// painted, the main window's boxes and, for a maximum or minimum, the list
// window it opens. In turn with each click, the same SQL statements run
// alone through the engine (the click's floor), and the counters give the
// ratio of the two. bench/README.md tells how to read the output.
//
// The states a click meets (second argument):
//   0 right after a zone switch: the zone's grid holds its first rows only;
//   1 after the data changed (a write to the file), so the click's
//     refreshes query again, as the first click after a download does;
//   2 the same click repeated on unchanged data (the list window closed in
//     between), for the maxima and minima whose floor is their list alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ado/Adodc.h"
#include "bench/Frame.h"
#include "bench/PlainQuery.h"
#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "statistics/Cells.h"
#include "statistics/ExtremeListWindow.h"
#include "statistics/ListSql.h"
#include "support/FixtureDb.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "texts/SqlTexts.h"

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
std::string database() { return folder() + "/blood.mdb"; }

// A year in the middle of the zone's readings, and its first and last day.
int middleYear(long readings) { return 2001 + static_cast<int>(readings / 2 / 365); }
// The zone's last reading is on this day (the fixture's n-th day).
com::DateValue lastDay(long readings) {
  return com::DateValue{com::makeDate(2001, 1, 1).serial + static_cast<double>(readings - 1)};
}

enum class Span { None, Year, Whole };
enum class Meets { ZoneSwitch = 0, Change = 1, Repeat = 2 };

// The option group a button reads: 0 average, 1 systolic, 2 diastolic.
enum Group { Average = 0, Systolic = 1, Diastolic = 2 };

void setUp(Form1& f, int index, Group group, Span span, long readings) {
  // The group's options (by date, all data) and pickers (from, to).
  using Options = forms::ControlArray<forms::OptionButton> Form1::*;
  using Pickers = forms::ControlArray<forms::DTPicker> Form1::*;
  constexpr Options byDates[] = {&Form1::Option301, &Form1::Option303, &Form1::Option305};
  constexpr Options allDatas[] = {&Form1::Option302, &Form1::Option304, &Form1::Option306};
  constexpr Pickers froms[] = {&Form1::DTPicker301, &Form1::DTPicker303, &Form1::DTPicker305};
  constexpr Pickers tos[] = {&Form1::DTPicker302, &Form1::DTPicker304, &Form1::DTPicker306};
  if (span == Span::None) {
    (f.*allDatas[group])[index].setValue(true);
    return;
  }
  (f.*byDates[group])[index].setValue(true);
  forms::DTPicker& from = (f.*froms[group])[index];
  forms::DTPicker& to = (f.*tos[group])[index];
  if (span == Span::Year) {
    from.setValue(com::makeDate(middleYear(readings), 1, 1, 9, 0));
    to.setValue(com::makeDate(middleYear(readings), 12, 31, 9, 0));
  } else {
    from.setValue(com::makeDate(2001, 1, 1, 9, 0));
    to.setValue(lastDay(readings));
  }
}

// Changes the database without changing what any query reads, so that the
// next refresh finds its source changed.
void touchDatabase() { ado::openConnection(database())->execute("UPDATE usernumber SET total = total"); }

// The list window of a kind when it is on show.
using ListWindow = ExtremeListWindow* (*)();
template <class Window>
ExtremeListWindow* shownList() {
  return forms::exists<Window>() && Window::instance().Visible() ? &Window::instance() : nullptr;
}

template <class Window>
void closeList() {
  if (forms::exists<Window>() && Window::instance().Loaded()) Window::instance().EXIT1.click();
}
void closeLists() {
  closeList<Form4>();
  closeList<Form6>();
  closeList<Form7>();
  closeList<Form8>();
  forms::processEvents();
}

// Brings the tab to the state the click meets, with every frame the way
// there painted (a person takes longer than that to click).
void meet(Form1& f, int index, Meets meets) {
  closeLists();
  if (meets == Meets::ZoneSwitch) {
    f.main3.setTab((index + 1) % 3);
    bench::untilPainted();
    f.main3.setTab(index);
  } else if (meets == Meets::Change) {
    touchDatabase();
  }
  bench::untilPainted();
}

// ---- The same statements run with the engine alone --------------------------

// What a click reads from the engine: the zone's statistics grid, whole,
// unless the grid keeps its rows (a repeated click); then the list it
// opens, if any. The statements are the window's own texts, translated
// from their dialect, as the data controls run them (without what the
// data controls add to read them either way).
struct Click {
  void (*press)(Form1&, int);
  Group group;
  Span span;
  ListWindow list;
  const statistics::ListSqlPieces* listSql;
  std::int16_t value;  // the extreme the list shows: the fixture's values run 90-179 and 50-99
};

std::string zoneText(long readings) { return std::to_string(zoneOf(readings)); }

// The days of a span as the list's text writes them.
std::pair<std::string, std::string> spanDays(Span span, long readings) {
  if (span == Span::Year)
    return {statistics::JetDateText(com::makeDate(middleYear(readings), 1, 1)),
            statistics::JetDateText(com::makeDate(middleYear(readings), 12, 31))};
  return {statistics::JetDateText(com::makeDate(2001, 1, 1)), statistics::JetDateText(lastDay(readings))};
}

// A statement and the number of its columns.
using Statement = std::pair<std::string, int>;

std::vector<Statement> floorStatements(const Click& click, long readings, Meets meets) {
  std::vector<Statement> statements;
  if (meets != Meets::Repeat) statements.emplace_back(ado::translateJet(sql::statisticsOfZone(zoneOf(readings))), 8);
  if (click.listSql) {
    std::string list;
    if (click.span == Span::None) {
      list = statistics::allDataListSql(*click.listSql, zoneText(readings), click.value);
    } else {
      const auto [from, to] = spanDays(click.span, readings);
      list = statistics::byDateListSql(*click.listSql, zoneText(readings), click.value, from, to);
    }
    statements.emplace_back(ado::translateJet(list), 6);
  }
  return statements;
}

// Every cell of every row read as text, as a grid would fetch them. A
// function of its own: --toggle-collect='*floorRead*' counts the floor.
[[gnu::noinline]] long floorRead(const bench::ReadOnlyDatabase& db, const std::vector<Statement>& statements) {
  long rows = 0;
  for (const auto& [sql, columns] : statements) rows += db.readRows(sql.c_str(), columns);
  return rows;
}

// One click and its frame; a function of its own, so that
// valgrind --tool=callgrind --toggle-collect='*clickToFrame*' counts the
// click alone.
[[gnu::noinline]] void clickToFrame(const Click& click, Form1& f, int index) {
  click.press(f, index);
  bench::untilPainted();
}

void timeClicks(benchmark::State& state, const Click& click) {
  const long readings = state.range(0);
  const auto meets = static_cast<Meets>(state.range(1));
  const int index = zoneOf(readings) - 1;
  support::ScopedEnv appData("AppData", folder());
  support::resetProgramState();
  Form1& f = bench::startProgramSettled();
  const bench::ReadOnlyDatabase db(database());
  f.main3.setTab(index);
  forms::processEvents();
  messages = 0;
  const std::vector<Statement> floor = floorStatements(click, readings, meets);
  bench::AgainstFloor times;
  for (auto _ : state) {
    meet(f, index, meets);
    setUp(f, index, click.group, click.span, readings);
    if (meets == Meets::Repeat) clickToFrame(click, f, index), closeLists();
    const double ms = bench::timed([&] { clickToFrame(click, f, index); });
    if (click.list && !click.list()) state.SkipWithError("the click opened no list");
    const double floorMs = bench::timed([&] { benchmark::DoNotOptimize(floorRead(db, floor)); });
    times.add(state, ms, floorMs);
  }
  if (messages) state.SkipWithError("a click showed a message box");
  times.report(state);
  state.counters["readings"] = static_cast<double>(readings);
  closeLists();
  support::resetProgramState();
}

void average(Form1& f, int i) { f.AVG301[i].click(); }
void maximumSystolic(Form1& f, int i) { f.MAX301[i].click(); }
void minimumSystolic(Form1& f, int i) { f.MIN301[i].click(); }
void maximumDiastolic(Form1& f, int i) { f.MAX302[i].click(); }
void minimumDiastolic(Form1& f, int i) { f.MIN302[i].click(); }

using statistics::DiastolicList;
using statistics::SystolicList;
const Click AverageAllData{average, Average, Span::None, nullptr, nullptr, 0};
const Click AverageBySpan{average, Average, Span::Year, nullptr, nullptr, 0};
const Click MaximumSystolicAllData{maximumSystolic, Systolic, Span::None, shownList<Form4>, &SystolicList, 179};
const Click MaximumSystolicBySpan{maximumSystolic, Systolic, Span::Year, shownList<Form4>, &SystolicList, 179};
const Click MinimumSystolicAllData{minimumSystolic, Systolic, Span::None, shownList<Form6>, &SystolicList, 90};
const Click MinimumSystolicBySpan{minimumSystolic, Systolic, Span::Year, shownList<Form6>, &SystolicList, 90};
// A span over every reading of the zone: its list has as many rows as the
// all-data list.
const Click MinimumSystolicByWholeSpan{minimumSystolic, Systolic, Span::Whole, shownList<Form6>, &SystolicList, 90};
const Click MaximumDiastolicAllData{maximumDiastolic, Diastolic, Span::None, shownList<Form7>, &DiastolicList, 99};
const Click MaximumDiastolicBySpan{maximumDiastolic, Diastolic, Span::Year, shownList<Form7>, &DiastolicList, 99};
const Click MinimumDiastolicAllData{minimumDiastolic, Diastolic, Span::None, shownList<Form8>, &DiastolicList, 50};
const Click MinimumDiastolicBySpan{minimumDiastolic, Diastolic, Span::Year, shownList<Form8>, &DiastolicList, 50};

// The first clicks: after a zone switch and after a change.
void BM_AverageAllData(benchmark::State& state) { timeClicks(state, AverageAllData); }
void BM_AverageBySpan(benchmark::State& state) { timeClicks(state, AverageBySpan); }
void BM_MaximumAllDataWithList(benchmark::State& state) { timeClicks(state, MaximumSystolicAllData); }
void BM_MaximumBySpanWithList(benchmark::State& state) { timeClicks(state, MaximumSystolicBySpan); }
void BM_MinimumByWholeSpanWithList(benchmark::State& state) { timeClicks(state, MinimumSystolicByWholeSpan); }

// The eight maxima and minima repeated on unchanged data.
void BM_RepeatMaximumSystolicAllData(benchmark::State& state) { timeClicks(state, MaximumSystolicAllData); }
void BM_RepeatMaximumSystolicBySpan(benchmark::State& state) { timeClicks(state, MaximumSystolicBySpan); }
void BM_RepeatMinimumSystolicAllData(benchmark::State& state) { timeClicks(state, MinimumSystolicAllData); }
void BM_RepeatMinimumSystolicBySpan(benchmark::State& state) { timeClicks(state, MinimumSystolicBySpan); }
void BM_RepeatMaximumDiastolicAllData(benchmark::State& state) { timeClicks(state, MaximumDiastolicAllData); }
void BM_RepeatMaximumDiastolicBySpan(benchmark::State& state) { timeClicks(state, MaximumDiastolicBySpan); }
void BM_RepeatMinimumDiastolicAllData(benchmark::State& state) { timeClicks(state, MinimumDiastolicAllData); }
void BM_RepeatMinimumDiastolicBySpan(benchmark::State& state) { timeClicks(state, MinimumDiastolicBySpan); }

void firstClicks(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->ArgNames({"readings", "meets"});
  for (long n : {10000L, 100000L, 1000000L})
    for (Meets meets : {Meets::ZoneSwitch, Meets::Change}) b->Args({n, static_cast<long>(meets)});
}
void repeatedClicks(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseManualTime()->ArgNames({"readings", "meets"});
  for (long n : {10000L, 100000L, 1000000L}) b->Args({n, static_cast<long>(Meets::Repeat)});
}

BENCHMARK(BM_AverageAllData)->Apply(firstClicks);
BENCHMARK(BM_AverageBySpan)->Apply(firstClicks);
BENCHMARK(BM_MaximumAllDataWithList)->Apply(firstClicks);
BENCHMARK(BM_MaximumBySpanWithList)->Apply(firstClicks);
BENCHMARK(BM_MinimumByWholeSpanWithList)->Apply(firstClicks);
BENCHMARK(BM_RepeatMaximumSystolicAllData)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMaximumSystolicBySpan)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMinimumSystolicAllData)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMinimumSystolicBySpan)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMaximumDiastolicAllData)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMaximumDiastolicBySpan)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMinimumDiastolicAllData)->Apply(repeatedClicks);
BENCHMARK(BM_RepeatMinimumDiastolicBySpan)->Apply(repeatedClicks);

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
