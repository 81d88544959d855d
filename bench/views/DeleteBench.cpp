// Deleting from one large zone, each way next to its floor: through the
// delete dialog, from the click on "Delete" to the closed dialog (delete,
// renumber, finish), and as the plain SQL DELETE and UPDATE that make the
// same change straight through the engine, in one transaction. A range of
// 1,000 readings from the middle (half the zone renumbered) and the newest
// 1,000 (nothing renumbered), and one reading by its position from the
// middle, at 10,000, 100,000 and 1,000,000 readings in the zone. Every run
// starts from the same database file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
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

constexpr long kRangeLength = 1000;

// What one click deletes: positions first..last of a zone of size readings.
struct Deletion {
  long size;
  bool single;
  bool newest = false;  // the zone's last positions, else its middle
  long last() const { return newest ? size : single ? size / 2 : size / 2 + kRangeLength / 2; }
  long first() const { return single ? last() : last() - kRangeLength + 1; }
  long deleted() const { return last() - first() + 1; }
};

// A zone of size readings and a small second zone, built once per size.
const std::string& pristine(long size) {
  static std::map<long, std::pair<std::unique_ptr<support::TempDataFolder>, std::string>> built;
  auto& entry = built[size];
  if (!entry.first) {
    entry.first = std::make_unique<support::TempDataFolder>();
    support::FixtureDb db(entry.first->database());
    db.defaultPatients().readings(1, size, "Zone1").readings(2, 100, "Zone2");
    support::resetProgramState();
    entry.second = entry.first->database();
  }
  return entry.second;
}

void restore(long size, const std::string& database) {
  support::resetProgramState();
  std::filesystem::copy_file(pristine(size), database, std::filesystem::copy_options::overwrite_existing);
}

// 1 when the zone holds the readings the deletion leaves, numbered 1..n.
int numberedWithoutGap(const std::string& database, const Deletion& d) {
  support::FixtureDb db(database);
  const long left = d.size - d.deleted();
  return db.count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '1' AND `Number` BETWEEN 1 AND " +
                  std::to_string(left)) == left &&
                 db.count("SELECT COUNT(*) FROM bloodpresure WHERE Remark = '1'") == left
             ? 1
             : 0;
}

void BM_DeleteThroughTheDialog(benchmark::State& state, Deletion d) {
  pristine(d.size);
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
    restore(d.size, folder.database());
    bench::startProgramSettled();
    const auto openStart = std::chrono::steady_clock::now();
    Form1::instance().del1.click();
    openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count();
    Form9& dialog = Form9::instance();
    if (d.single) {
      dialog.Option1.click();
      dialog.Combo3.setText(std::to_string(d.first()));
    } else {
      dialog.Combo1.setText(std::to_string(d.first()));
      dialog.Combo2.setText(std::to_string(d.last()));
    }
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
  state.counters["renumbered_ok"] = numberedWithoutGap(folder.database(), d);
  views::testing::setDeletionStepHook({});
  for (const auto& [step, seconds] : untilStep)
    state.counters["until_" + step + "_ms"] = benchmark::Counter(1000 * seconds / static_cast<double>(state.iterations()));
  state.counters["dialog_open_ms"] = benchmark::Counter(1000 * openSeconds / static_cast<double>(state.iterations()));
  support::resetProgramState();
}

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error ? error : "sqlite3_exec failed");
    std::abort();
  }
}

// The floor: the same change as two statements of plain SQL on a
// connection of its own, which can rely on the zone being numbered 1..n.
void BM_DeletePlainSql(benchmark::State& state, Deletion d) {
  pristine(d.size);
  support::TempDataFolder folder;
  for (auto _ : state) {
    state.PauseTiming();
    restore(d.size, folder.database());
    sqlite3* db = nullptr;
    sqlite3_open(folder.database().c_str(), &db);
    state.ResumeTiming();

    exec(db, "BEGIN IMMEDIATE");
    exec(db, "DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` BETWEEN " + std::to_string(d.first()) +
                 " AND " + std::to_string(d.last()));
    exec(db, "UPDATE bloodpresure SET `Number` = `Number` - " + std::to_string(d.deleted()) +
                 " WHERE Remark = '1' AND `Number` > " + std::to_string(d.last()));
    exec(db, "COMMIT");

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["renumbered_ok"] = numberedWithoutGap(folder.database(), d);
  support::resetProgramState();
}

// Each deletion through the dialog, then its floor, size by size.
const bool registered = [] {
  for (const long size : {10000L, 100000L, 1000000L}) {
    const int iterations = size >= 1000000 ? 3 : size >= 100000 ? 5 : 10;
    for (const Deletion d : {Deletion{size, false}, Deletion{size, false, true}, Deletion{size, true}}) {
      const std::string name = std::string(d.single ? "DeleteOne" : "DeleteRange") + (d.newest ? "Newest" : "") +
                               "/" + std::to_string(size);
      benchmark::RegisterBenchmark((name + "/dialog").c_str(), BM_DeleteThroughTheDialog, d)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
      benchmark::RegisterBenchmark((name + "/plain_sql").c_str(), BM_DeletePlainSql, d)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
    }
  }
  return true;
}();

}  // namespace
