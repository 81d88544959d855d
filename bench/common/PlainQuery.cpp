/*
 * Opens an SQLite file read-only once for the object's lifetime and steps queries through that
 * handle, reading column text only from rows past a threshold so benchmark::DoNotOptimize keeps
 * those reads.
 */
#include "bench/PlainQuery.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

namespace bench {

ReadOnlyDatabase::ReadOnlyDatabase(const std::string& file, int flags) {
  // A failed open aborts the whole benchmark program instead of skipping one benchmark.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | flags, nullptr) != SQLITE_OK) std::abort();
}

ReadOnlyDatabase::~ReadOnlyDatabase() { sqlite3_close(db_); }

long ReadOnlyDatabase::readRows(const char* sql, int columns, long readAfter) const {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
  long rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW)
    if (++rows > readAfter)
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
  sqlite3_finalize(st);
  return rows;
}

}  // namespace bench
