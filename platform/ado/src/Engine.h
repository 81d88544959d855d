#pragma once
// The SQLite side of the data controls: one connection per database file,
// statements, value binding and the engine's errors as run-time errors.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ado/Adodc.h"

namespace ado::detail {

// Raises the engine's last error on db as a run-time error.
[[noreturn]] void raiseEngine(sqlite3* db, int rc);

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  // Prepares the first statement of sql; *tail (when given) gets the rest.
  Statement(sqlite3* db, const std::string& sql, std::string* tail = nullptr);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  bool empty() const { return stmt_ == nullptr; }  // only blanks or comments
  void bind(int index, const Variant& value);       // 1-based
  // Binds values to the marks in order; raises when there are too few.
  void bindAll(const std::vector<Variant>& values, size_t first = 0, int count = -1);
  bool step();  // true while a row is there; raises on failure
  void runToEnd();

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A record set that holds an open statement: rows remain to be fetched.
class PartialRead {
 public:
  // Fetches the remaining rows and finalizes the statement; the reader is
  // off its connection's list afterwards, even when fetching failed.
  virtual void finishReading() = 0;

 protected:
  ~PartialRead() = default;
};

// Text that a date is stored as: "yyyy-mm-dd", with " hh:mm:ss" when it
// has a time of day.
std::string storedDateText(com::DateValue d);

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection() override;

  const std::string& path() const override { return path_; }
  long execute(const std::string& sql, const std::vector<Variant>& parameters = {}) override;
  void beginTrans() override;
  void commitTrans() override;
  void rollbackTrans() override;
  bool inTransaction() const override { return depth_ > 0; }

  sqlite3* db() const { return db_; }

  // Record sets with rows still to fetch. Before anything writes, each of
  // them fetches the rest: it keeps showing the rows as they were when it
  // was refreshed, and no statement reads across a change to its tables or
  // a rollback. Raises the first fetch failure, after finishing them all.
  void addPartialRead(PartialRead* reader);
  void removePartialRead(PartialRead* reader);
  void finishPartialReads();
  // Everything a write needs first: it waits while writes to the file are
  // held back, then the partial reads finish.
  void beforeWrite();

  // The first row inserted into any table while a statement ran (through a
  // view's triggers too): how a row inserted through a view is found again.
  void beginInsertCapture();
  std::optional<int64_t> endInsertCapture();

  // Together these tell whether the file may hold other rows than at an
  // earlier moment: writes grows with every write this connection starts
  // (through this layer or not), commits and rolls back; dataVersion, read
  // from the engine, changes with every commit of another connection to the
  // file. When both are as they were, a query gives the rows it gave then.
  // dataVersion is -1 when the engine cannot tell now.
  uint64_t writes() const { return writes_; }
  int64_t dataVersion();

 private:
  static void updateHook(void* self, int op, const char* database, const char* table, sqlite3_int64 rowid);
  static int commitHook(void* self);
  static void rollbackHook(void* self);

  std::string path_;
  sqlite3* db_ = nullptr;
  int depth_ = 0;
  bool capturing_ = false;
  std::optional<int64_t> captured_;
  std::vector<PartialRead*> partialReads_;
  uint64_t writes_ = 0;
  sqlite3_stmt* dataVersion_ = nullptr;
};

std::shared_ptr<SqliteConnection> openSqlite(const std::string& path);

// The name that one database file goes by here, whichever way a connection
// text spells its path.
std::string fileKey(const std::string& path);

// Returns at once unless writes to the file are held back (holdWrites);
// then waits until they are let go.
void waitWhileWritesHeld(const std::string& key);

}  // namespace ado::detail
