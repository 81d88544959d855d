#include "database/Database.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "Handle.h"
#include "com/Err.h"

namespace database {
namespace {

namespace fs = std::filesystem;
using detail::Handle;
using detail::hasSqliteHeader;

// A query on a private handle. A text the engine refuses raises its error:
// reading nothing would pass for a schema without indexes or rows.
class Query {
 public:
  Query(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
      const std::string text = sqlite3_errmsg(db);
      sqlite3_finalize(st_);
      com::raise(com::err::DatabaseError, "The database engine refuses '" + std::string(sql) + "': " + text);
    }
  }
  ~Query() { sqlite3_finalize(st_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool nextRow() { return sqlite3_step(st_) == SQLITE_ROW; }
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

struct DefaultRow {
  std::string ddl;                 // CREATE TABLE usernumber ...
  std::vector<std::string> columns;
  std::vector<sqlite3_int64> values;
};

struct SchemaIndex {
  std::string name;  // lower case
  std::string ddl;
};

// The schema applied to a private in-memory database, to read back what it
// makes.
class SchemaImage {
 public:
  SchemaImage() : mem_(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (const std::string e = mem_.exec(schemaSql()); !e.empty())
      com::raise(ErrCannotCreate, "The database schema does not apply: " + e);
  }
  sqlite3* get() const { return mem_.get(); }

 private:
  Handle mem_;
};

std::vector<SchemaIndex> schemaIndexes() {
  SchemaImage image;
  std::vector<SchemaIndex> out;
  Query indexes(image.get(), "SELECT lower(name), sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
  while (indexes.nextRow())
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 0)),
                   reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 1))});
  return out;
}

// The usernumber table and its starting row, as the schema writes them.
DefaultRow defaultUsernumber() {
  SchemaImage mem;
  DefaultRow row;
  Query ddl(mem.get(), "SELECT sql FROM sqlite_master WHERE name = 'usernumber'");
  if (ddl.nextRow()) row.ddl = reinterpret_cast<const char*>(sqlite3_column_text(ddl.get(), 0));
  Query values(mem.get(), "SELECT * FROM usernumber");
  if (values.nextRow())
    for (int i = 0; i < sqlite3_column_count(values.get()); ++i) {
      row.columns.push_back(sqlite3_column_name(values.get(), i));
      row.values.push_back(sqlite3_column_int64(values.get(), i));
    }
  return row;
}

void create(const std::string& path) {
  // Built beside the target and renamed into place, so a failure never
  // leaves a half-made database that the next start would refuse.
  const std::string part = path + ".new";
  std::error_code ec;
  fs::remove(part, ec);
  std::string failure;
  {
    Handle db(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db.get()) {
      failure = db.error();
    } else if (std::string e = db.exec("BEGIN; " + schemaSql() + "\nCOMMIT;"); !e.empty()) {
      failure = e;
    }
  }
  if (failure.empty()) {
    fs::rename(part, path, ec);
    if (ec) failure = ec.message();
  }
  if (!failure.empty()) {
    fs::remove(part, ec);
    com::raise(ErrCannotCreate, "Cannot create the database '" + path + "': " + failure);
  }
}

[[noreturn]] void notADatabase(const std::string& path, const std::string& why) {
  com::raise(ErrNotADatabase, "The file '" + path + "' is not a readable database (" + why +
                                  "). It was left as it is; move it away to start with a new database.");
}

}  // namespace

bool ensureDatabase(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // A link whose target is gone (a drive not mounted) is left as it is:
    // a new database in its place would cut the link to the readings.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      const fs::path target = fs::read_symlink(path, ec);
      com::raise(ErrCannotCreate, "The file '" + path + "' is a link to '" + target.string() +
                                      "', which cannot be found. Nothing was created; make the target reachable "
                                      "or remove the link to start with a new database.");
    }
    create(path);
    return true;
  }
  if (!fs::is_regular_file(path, ec)) notADatabase(path, "not a file");
  if (!hasSqliteHeader(path)) notADatabase(path, "it does not start as an SQLite database");

  Handle db(path, SQLITE_OPEN_READWRITE);
  if (!db.get()) notADatabase(path, db.error());

  // Read what the file holds; nothing is written before all checks passed.
  std::set<std::string> tables, views;
  std::map<std::string, std::string> indexes;  // name, the statement that made it
  {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "SELECT type, lower(name), sql FROM sqlite_master", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      (type == "view" ? views : tables).insert(name);
      if (type == "index") {
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        indexes[name] = sql ? sql : "";
      }
      rc = SQLITE_OK;
    }
    const std::string text = sqlite3_errmsg(db.get());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) notADatabase(path, text);
  }
  std::string missing;
  for (const char* t : {"bloodpresure", "savedata", "pateintdata"})
    if (!tables.count(t)) missing += std::string(missing.empty() ? "" : ", ") + "table " + t;
  if (!views.count("bloodpresure1")) missing += std::string(missing.empty() ? "" : ", ") + "view bloodpresure1";
  if (!missing.empty())
    com::raise(ErrMissingTables, "The database '" + path + "' lacks " + missing +
                                     ". It was left as it is; move it away to start with a new database.");

  // Indexes only make reading faster: one that the file cannot take (an
  // older layout of its table, a file that cannot be written now) is left
  // out, and the rows stay as they are either way.
  // One of an earlier form is made anew, in one transaction, so the file
  // keeps the old one when the new one cannot be made.
  for (const SchemaIndex& index : schemaIndexes()) {
    const auto held = indexes.find(index.name);
    if (held == indexes.end()) {
      db.exec(index.ddl);
    } else if (held->second != index.ddl) {
      if (!db.exec("BEGIN IMMEDIATE; DROP INDEX \"" + index.name + "\"; " + index.ddl + "; COMMIT;").empty())
        db.exec("ROLLBACK");
    }
  }

  const bool hasTable = tables.count("usernumber") > 0;
  bool hasRow = false;
  if (hasTable) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM usernumber LIMIT 1", -1, &st, nullptr) == SQLITE_OK)
      hasRow = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
  }
  if (hasTable && hasRow) return false;

  const DefaultRow row = defaultUsernumber();
  std::string sql = "BEGIN IMMEDIATE;\n";
  if (!hasTable) sql += row.ddl + ";\n";
  std::string names, values;
  for (size_t i = 0; i < row.values.size(); ++i) {
    names += (i ? ", \"" : "\"") + row.columns[i] + "\"";
    values += (i ? ", " : "") + std::to_string(row.values[i]);
  }
  sql += "INSERT INTO usernumber (" + names + ") VALUES (" + values + ");\nCOMMIT;";
  if (const std::string e = db.exec(sql); !e.empty()) {
    db.exec("ROLLBACK");
    com::raise(com::err::DatabaseError, "Cannot write the meter settings row into '" + path + "': " + e);
  }
  return false;
}

}  // namespace database
