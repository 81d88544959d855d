// Deleting positions 49,501 to 50,500 (1,000 readings) from a zone of
// 100,000: through the delete dialog, from the click on "Delete" to the
// closed dialog (delete, renumber, finish), and as the plain SQL DELETE and
// UPDATE of the same readings straight through the engine, in one
// transaction. Both start from the same database file each time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/StartProgram.h"
#include "forms/Forms.h"
#include "shell/Form1.h"
#include "support/FixtureDb.h"
#include "support/MsgBoxRecorder.h"
#include "support/ProgramState.h"
#include "support/TempDataFolder.h"
#include "views/Form9.h"

namespace {

constexpr long kZone = 100000;
constexpr long kFirst = 49501, kLast = 50500;

// A zone of 100,000 readings and a small second zone, built once.
const std::string& pristine() {
  static support::TempDataFolder folder;
  static const std::string path = [] {
    support::FixtureDb db(folder.database());
    db.defaultPatients().readings(1, kZone, "Zone1").readings(2, 100, "Zone2");
    support::resetProgramState();
    return folder.database();
  }();
  return path;
}

void restore(const std::string& database) {
  support::resetProgramState();
  std::filesystem::copy_file(pristine(), database, std::filesystem::copy_options::overwrite_existing);
}

long zoneCount(const std::string& database) {
  support::FixtureDb db(database);
  return db.count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '1' AND `Number` BETWEEN 1 AND " +
                  std::to_string(kZone - (kLast - kFirst + 1)));
}

void BM_DeleteRangeThroughTheDialog(benchmark::State& state) {
  pristine();
  support::TempDataFolder folder;
  support::MsgBoxRecorder boxes;
  double openSeconds = 0;
  // Where the time of a click goes: until each step of the transaction.
  std::chrono::steady_clock::time_point clickStart;
  std::map<std::string, double> untilStep;
  views::testing::setDeletionStepHook([&](const char* step) {
    untilStep[step] += std::chrono::duration<double>(std::chrono::steady_clock::now() - clickStart).count();
  });
  for (auto _ : state) {
    state.PauseTiming();
    restore(folder.database());
    bench::startProgramSettled();
    const auto openStart = std::chrono::steady_clock::now();
    Form1::instance().del1.click();
    openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    Form9& dialog = Form9::instance();
    dialog.Combo1.setText(std::to_string(kFirst));
    dialog.Combo2.setText(std::to_string(kLast));
    forms::processEvents();
    state.ResumeTiming();

    clickStart = std::chrono::steady_clock::now();
    dialog.del.click();

    state.PauseTiming();
    if (forms::exists<Form9>() || boxes.count() != 0) {
      for (const auto& call : boxes.calls()) std::fprintf(stderr, "message: %s\n", call.prompt.c_str());
      std::abort();  // a deletion that did not finish measures nothing
    }
    state.ResumeTiming();
  }
  state.counters["renumbered_ok"] = benchmark::Counter(zoneCount(folder.database()) == kZone - 1000 ? 1 : 0);
  views::testing::setDeletionStepHook({});
  for (const auto& [step, seconds] : untilStep)
    state.counters["until_" + step + "_ms"] = benchmark::Counter(1000 * seconds / static_cast<double>(state.iterations()));
  state.counters["dialog_open_ms"] = benchmark::Counter(1000 * openSeconds / static_cast<double>(state.iterations()));
  support::resetProgramState();
}
BENCHMARK(BM_DeleteRangeThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(10);

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error ? error : "sqlite3_exec failed");
    std::abort();
  }
}

void BM_DeleteRangePlainSql(benchmark::State& state) {
  pristine();
  support::TempDataFolder folder;
  const std::string range = std::to_string(kFirst) + " AND " + std::to_string(kLast);
  for (auto _ : state) {
    state.PauseTiming();
    restore(folder.database());
    sqlite3* db = nullptr;
    sqlite3_open(folder.database().c_str(), &db);
    state.ResumeTiming();

    exec(db, "BEGIN IMMEDIATE");
    exec(db, "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` BETWEEN " + range);
    exec(db, "UPDATE bloodpresure SET `Number` = `Number` - 1000 WHERE Remark = '1' AND `Number` > " +
                 std::to_string(kLast));
    exec(db, "COMMIT");

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["renumbered_ok"] = benchmark::Counter(zoneCount(folder.database()) == kZone - 1000 ? 1 : 0);
  support::resetProgramState();
}
BENCHMARK(BM_DeleteRangePlainSql)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
