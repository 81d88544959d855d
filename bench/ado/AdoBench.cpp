// Three zones of 100,000 readings each. A zone loaded through a data control
// with every cell read, next to a plain SQLite query of the same rows (after
// the benchmarks a direct comparison prints the ratio of the two; the target
// is at most 3); a Refresh alone and with its row count; a zone switch and
// the start-up's bindings, reading what the grids show.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ado/Adodc.h"
#include "database/DataFolder.h"
#include "database/Database.h"

namespace {

// Each of the three zones holds this many readings, numbered 1 to kZoneReadings. The benchmarks
// use it as the item count, so their rate is rows per second.
constexpr int kZoneReadings = 100000;

// Only zone 1's rows are selected. zoneText rewrites the digit after "like" for the other zones.
const std::string kReadingsText =
    "SELECT `Number` as `Number` , `Date` as `Date`, `Time` as `Time`,`Systolic` as Systolic,`Diastolic` as "
    "Diastolic,`Pulse`  as Pulse From bloodpresure Where Remark like 1 ORDER BY `Number`desc, `Date`desc, `Time`desc ";
const std::string kStatisticsText =
    "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 Where Remark "
    "like 1 ORDER BY `Date1`desc, `Time`desc ";

// These are set once by makeDatabase before any benchmark runs. Every later function reads them.
std::string dbPath;
std::string connectionText;
std::string emptyConnectionText;  // a new database: no readings at all

// Overwrites the character five places after "like 1", which is the "1". Zone 2 turns "like 1"
// into "like 2". The text must contain "like 1", and the zone must be a single digit.
std::string zoneText(const std::string& text, int zone) {
  std::string out = text;
  const size_t at = out.find("like 1");
  out[at + 5] = static_cast<char>('0' + zone);
  return out;
}

// mkdtemp replaces the trailing XXXXXX in place, so dir names the created folder. Without that
// folder there is nothing to measure, so the run aborts.
void makeDatabase() {
  std::string dir = (std::filesystem::temp_directory_path() / "adobench-XXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  dbPath = dir + "/blood.mdb";
  connectionText = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dbPath + ";Persist Security Info=False";
  database::ensureDatabase(dir + "/empty.mdb");
  emptyConnectionText = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + "/empty.mdb;Persist Security Info=False";
  database::ensureDatabase(dbPath);
  sqlite3* db = nullptr;
  sqlite3_open(dbPath.c_str(), &db);
  // One transaction around all 300,000 inserts keeps the build to a single commit.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark, FirstName, "
                     "LastName) VALUES (?, ?, ?, ?, ?, ?, ?, 'Ann', 'Lee')",
                     -1, &st, nullptr);
  // Every column is derived from the reading's number, so each zone gets the same rows. Number
  // 1000 gives day 250, date "11/27/1990", minutes 1000 and time "4:40 PM". It also gives Systolic
  // "100", Diastolic "055" and Pulse 90. Four readings share each day.
  auto insert = [&](int number, int zone) {
    char date[16], time[16], sys[8], dia[8];
    const int day = number / 4;
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + day % 12, 1 + day % 28, 1990 + day / 336);
    const int minutes = (number * 37) % 1440;
    std::snprintf(time, sizeof time, "%d:%02d %s", (minutes / 60) % 12 == 0 ? 12 : (minutes / 60) % 12, minutes % 60,
                  minutes < 720 ? "AM" : "PM");
    std::snprintf(sys, sizeof sys, "%03d", 90 + number % 90);
    std::snprintf(dia, sizeof dia, "%03d", 55 + number % 50);
    // The zone goes into Remark as text. That is the column the "like" clause of zoneText's
    // queries filters on.
    const std::string remark = std::to_string(zone);
    sqlite3_bind_int(st, 1, number);
    sqlite3_bind_text(st, 2, date, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, time, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, sys, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, dia, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 6, 50 + number % 60);
    sqlite3_bind_text(st, 7, remark.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  };
  for (int zone = 1; zone <= 3; ++zone)
    for (int n = 1; n <= kZoneReadings; ++n) insert(n, zone);
  sqlite3_finalize(st);
  // Three patient rows, one for each zone, for the startup's users binding to read.
  sqlite3_exec(db, "INSERT INTO Pateintdata VALUES (1, 'Ann', 'Lee'), (2, 'Bob', 'Kay'), (3, 'Zone3', '')", nullptr,
               nullptr, nullptr);
  // ANALYZE after the commit gives SQLite statistics for planning the timed queries.
  sqlite3_exec(db, "COMMIT; ANALYZE;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The same rows straight from SQLite, every column read once.
size_t plainQuery(const std::string& sql) {
  // The read-only connection is opened on the first call and kept for every later one, so no
  // timing includes an open.
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open_v2(dbPath.c_str(), &d, SQLITE_OPEN_READONLY, nullptr);
    return d;
  }();
  sqlite3_stmt* st = nullptr;
  const std::string translated = ado::translateJet(sql);
  sqlite3_prepare_v2(db, translated.c_str(), -1, &st, nullptr);
  // Integers add their value, and other cells add their byte length plus one when they have text.
  // The returned sum makes every cell a read the compiler cannot drop.
  size_t sum = 0;
  const int n = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < n; ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_INTEGER)
        sum += static_cast<size_t>(sqlite3_column_int64(st, c));
      else
        sum += static_cast<size_t>(sqlite3_column_bytes(st, c)) + (sqlite3_column_text(st, c) ? 1 : 0);
    }
  }
  sqlite3_finalize(st);
  return sum;
}

// A data control that queries at its next refresh: one that refreshes the
// same text on an unchanged file keeps the rows it has.
ado::Adodc& control() {
  // One control serves every call. Closing its recordset first stops a Refresh from keeping the
  // previous call's rows, so each timed Refresh runs the query.
  static ado::Adodc a;
  a.Recordset().Close();
  a.ConnectionString = connectionText;
  a.CommandType = ado::adCmdText;
  return a;
}

size_t refreshOnly(const std::string& sql) {
  ado::Adodc& a = control();
  a.RecordSource = sql;
  a.Refresh();
  // Only the field count is read, so the time is the query alone, with no row count.
  return static_cast<size_t>(a.Recordset().FieldCount());
}

size_t refreshAndCount(const std::string& sql) {
  ado::Adodc& a = control();
  a.RecordSource = sql;
  a.Refresh();
  return static_cast<size_t>(a.Recordset().RecordCount());
}

// What a grid reads after its data control changed: the row count and the
// cells of the first screenful.
size_t paint(ado::Adodc& a) {
  ado::Recordset& rs = a.Recordset();
  size_t sum = static_cast<size_t>(rs.RecordCount());
  // At most 40 rows are read, as a screenful. An empty database gives 0 rows, and only the count
  // is read.
  const long rows = std::min(rs.RecordCount(), 40L);
  for (long r = 0; r < rows; ++r)
    for (int c = 0; c < rs.FieldCount(); ++c) sum += rs.cellText(r, c).size();
  return sum;
}

void bindControl(ado::Adodc& a, const std::string& connection, const std::string& sql) {
  a.ConnectionString = connection;
  a.CommandType = ado::adCmdText;
  a.RecordSource = sql;
  a.Refresh();
}

// A tab click of the three-zone layout: the readings list and the
// statistics grid queried for the zone, the list refreshed once more.
size_t zoneSwitch(ado::Adodc& readings, ado::Adodc& statistics, int zone) {
  size_t sum = 0;
  readings.RecordSource = zoneText(kReadingsText, zone);
  readings.Refresh();
  sum += paint(readings);
  statistics.RecordSource = zoneText(kStatisticsText, zone);
  statistics.Refresh();
  sum += paint(statistics);
  // The second Refresh of the readings list follows the statistics grid, in the order of a tab
  // click.
  readings.Refresh();
  sum += paint(readings);
  return sum;
}

// The main window's bindings at start, in their order, with its grids
// painting after each change (the backup copy before them is not counted).
size_t startup(const std::string& connection) {
  // All five controls are created anew on each call, so each iteration binds from nothing.
  ado::Adodc staging, settings, statistics, users, readings;
  const std::string allZones =
      "SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 ORDER BY "
      "`Date1`desc, `Time`desc ";
  size_t sum = 0;
  bindControl(staging, connection, "SELECT * FROM savedata");
  bindControl(settings, connection, "SELECT * FROM usernumber");
  // The statistics control is first bound to every zone and later rebound to zone 1 by
  // kStatisticsText, as at start-up.
  bindControl(statistics, connection, allZones);
  sum += paint(statistics);
  bindControl(users, connection, "SELECT * FROM Pateintdata ORDER BY `PatientID` ");
  bindControl(readings, connection, kReadingsText);
  sum += paint(readings);
  bindControl(statistics, connection, kStatisticsText);
  statistics.Refresh();
  sum += paint(statistics);
  readings.Refresh();
  sum += paint(readings);
  readings.Refresh();
  users.Refresh();
  statistics.Refresh();
  sum += paint(readings) + paint(statistics);
  return sum;
}

// Refresh, then every cell's display text, as a grid paints them.
size_t refreshAndWalk(const std::string& sql) {
  ado::Adodc& a = control();
  a.RecordSource = sql;
  a.Refresh();
  ado::Recordset& rs = a.Recordset();
  size_t sum = 0;
  const long rows = rs.RecordCount();
  const int cols = rs.FieldCount();
  // The readings query walks 100,000 rows of 6 columns, which is 600,000 cellText calls per
  // iteration.
  for (long r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) sum += rs.cellText(r, c).size();
  return sum;
}

void BM_PlainQuery_Readings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainQuery(kReadingsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}
void BM_AdodcRefresh_Readings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(refreshOnly(kReadingsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}
void BM_AdodcRefreshAndCount_Readings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(refreshAndCount(kReadingsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}
void BM_AdodcRefreshAndWalk_Readings(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(refreshAndWalk(kReadingsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}
void BM_PlainQuery_Statistics(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plainQuery(kStatisticsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}
void BM_AdodcRefreshAndWalk_Statistics(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(refreshAndWalk(kStatisticsText));
  state.SetItemsProcessed(state.iterations() * kZoneReadings);
}

void BM_ZoneSwitch(benchmark::State& state) {
  // The controls are bound before the timed loop, so only the switches are measured.
  static ado::Adodc readings, statistics;
  bindControl(readings, connectionText, kReadingsText);
  bindControl(statistics, connectionText, kStatisticsText);
  int zone = 1;
  for (auto _ : state) {
    // The zone cycles 2, 3, 1, 2, ..., so each iteration queries a different zone than the one
    // before.
    zone = zone % 3 + 1;
    benchmark::DoNotOptimize(zoneSwitch(readings, statistics, zone));
  }
}
void BM_Startup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(startup(connectionText));
}
void BM_Startup_EmptyDatabase(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(startup(emptyConnectionText));
}
void BM_StartupBackup(benchmark::State& state) {
  // The copy lands in the temporary folder, which main removes at the end.
  const std::string copy = std::filesystem::path(dbPath).parent_path() / "backup.mdb";
  for (auto _ : state) database::backup(dbPath, copy);
}

BENCHMARK(BM_PlainQuery_Readings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdodcRefresh_Readings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdodcRefreshAndCount_Readings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdodcRefreshAndWalk_Readings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQuery_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdodcRefreshAndWalk_Statistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Startup_EmptyDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupBackup)->Unit(benchmark::kMillisecond);

template <typename F>
double bestMs(F&& f, int runs) {
  // The first run always sets best. The minimum of the runs is kept because it is the time least
  // disturbed by other work.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // The database must exist before any benchmark runs, since every one reads dbPath or
  // connectionText.
  makeDatabase();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Interleaved, best of several, so the ratio is read in the same run.
  bool ok = true;
  for (const auto& [name, sql] : {std::pair{"readings", kReadingsText}, std::pair{"statistics", kStatisticsText}}) {
    const double plain = bestMs([&] { return plainQuery(sql); }, 7);
    const double adodc = bestMs([&] { return refreshAndWalk(sql); }, 7);
    const double ratio = adodc / plain;
    std::printf("%-10s rows %d: plain query %.1f ms, Refresh + every cell %.1f ms, ratio %.2f (target <= 3)\n", name,
                kZoneReadings, plain, adodc, ratio);
    // One ratio above 3 makes the exit status 1. Both pairs are still printed.
    ok = ok && ratio <= 3.0;
  }
  // The connections are closed before the folder is removed. The error_code form of remove_all
  // reports a failure instead of throwing.
  ado::closeAllConnections();
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(dbPath).parent_path(), ec);
  return ok ? 0 : 1;
}
