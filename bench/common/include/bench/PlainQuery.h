#pragma once
// The floors beside the window benchmarks: a query run straight through the
// engine on the data folder's file, without the program's layers, so a
// window's time can be read against what SQLite alone needs for the rows.

#include <string>

struct sqlite3;

namespace bench {

// A database file opened read-only for as long as the object lives: the
// opening stays out of the timed loop, as the program opens its file once.
// flags: further open flags (SQLITE_OPEN_NOMUTEX to open it as the program
// opens its own). A file that does not open ends the benchmark.
class ReadOnlyDatabase {
 public:
  explicit ReadOnlyDatabase(const std::string& file, int flags = 0);
  ~ReadOnlyDatabase();
  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

  sqlite3* handle() const { return db_; }

  // Prepares sql, steps it to its last row and finalizes it; the first
  // `columns` columns are read as text from every row after the first
  // `readAfter` (all rows by default), as a grid would fetch them. Returns
  // the rows stepped.
  long readRows(const char* sql, int columns, long readAfter = 0) const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace bench
