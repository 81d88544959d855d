#include "database/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "Handle.h"
#include "com/Err.h"

namespace database {
namespace {

namespace fs = std::filesystem;
using detail::Handle;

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
  std::string text(int column) const {
    const unsigned char* t = sqlite3_column_text(st_, column);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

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

std::vector<SchemaIndex> schemaIndexes(const SchemaImage& image) {
  std::vector<SchemaIndex> out;
  Query indexes(image.get(), "SELECT lower(name), sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
  while (indexes.nextRow()) out.push_back({indexes.text(0), indexes.text(1)});
  return out;
}

// The usernumber table and its starting row, as the schema writes them.
DefaultRow defaultUsernumber(const SchemaImage& image) {
  DefaultRow row;
  Query ddl(image.get(), "SELECT sql FROM sqlite_master WHERE name = 'usernumber'");
  if (ddl.nextRow()) row.ddl = ddl.text(0);
  Query values(image.get(), "SELECT * FROM usernumber");
  if (values.nextRow())
    for (int i = 0; i < sqlite3_column_count(values.get()); ++i) {
      row.columns.push_back(sqlite3_column_name(values.get(), i));
      row.values.push_back(sqlite3_column_int64(values.get(), i));
    }
  return row;
}

// A table or view of the schema with every column it has there: what the
// program's SQL may read or write in it.
struct SchemaObject {
  std::string name;     // lower case
  std::string spelled;  // as the schema spells it
  std::string kind;     // "table" or "view"
  std::vector<std::string> columns;
};

// The columns of a table or view (generated ones too), in their order. The
// engine's code when they cannot be read (a view over columns that are not
// there); text gets its words.
struct Columns {
  std::vector<std::string> names;  // as spelled in the file
  int code = SQLITE_OK;
  std::string text;
  int systemErrno = 0;
};

Columns columnsOf(sqlite3* db, const std::string& object) {
  Columns out;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_xinfo(?1)", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, object.c_str(), -1, SQLITE_TRANSIENT);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(st, 0);
    out.names.push_back(name ? reinterpret_cast<const char*>(name) : "");
    rc = SQLITE_OK;
  }
  if (rc != SQLITE_DONE) {
    out.code = rc;
    out.text = sqlite3_errmsg(db);
    out.systemErrno = sqlite3_system_errno(db);
  }
  sqlite3_finalize(st);
  return out;
}

std::vector<SchemaObject> schemaObjects(const SchemaImage& image) {
  std::vector<SchemaObject> out;
  Query objects(image.get(),
                "SELECT lower(name), name, type FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid");
  while (objects.nextRow())
    out.push_back({objects.text(0), objects.text(1), objects.text(2), columnsOf(image.get(), objects.text(1)).names});
  return out;
}

// The table the save window reads by position, not by name.
constexpr const char* ReadByPosition = "savedata";

[[noreturn]] void notADatabase(const std::string& path, const std::string& why) {
  com::raise(ErrNotADatabase, "The file '" + path + "' is not a readable database (" + why +
                                  "). It was left as it is; move it away to start with a new database.");
}

// A sound file may be out of reach for a while: it says nothing about the
// file, so nothing is said about moving it.
[[noreturn]] void cannotOpenNow(const std::string& path, const std::string& why) {
  com::raise(ErrCannotOpen, "The file '" + path + "' cannot be opened now (" + why + "). It was left as it is.");
}

// Whether an engine failure is about reaching the file now (permission,
// another program's lock, the disk) rather than about what it holds.
bool outOfReach(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
    case SQLITE_FULL: return true;
    default: return false;
  }
}

[[noreturn]] void engineFailure(const std::string& path, int code, const std::string& text, int systemErrno) {
  if (!outOfReach(code)) notADatabase(path, text);
  if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
    cannotOpenNow(path, "another program holds it: " + text);
  cannotOpenNow(path, systemErrno ? std::string(std::strerror(systemErrno)) + ": " + text : text);
}

// Whether the file starts as an SQLite database. A file that cannot be
// read now is out of reach, not something else.
bool startsAsSqlite(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) cannotOpenNow(path, std::strerror(errno));
  char header[16] = {};
  size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      cannotOpenNow(path, std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == sizeof header && std::memcmp(header, "SQLite format 3\0", sizeof header) == 0;
}

void create(const std::string& path, const std::function<void(const std::string&)>& beforeNamed) {
  // Built beside the target and renamed into place, so a failure never
  // leaves a half-made database that the next start would refuse.
  const std::string part = path + ".new";
  std::error_code ec;
  fs::remove(part, ec);
  fs::remove(part + "-journal", ec);  // what a start killed while writing it left
  std::string failure;
  {
    Handle db(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db.get()) {
      failure = db.error();
    } else if (std::string e = db.exec("BEGIN; " + schemaSql() + "\nCOMMIT;"); !e.empty()) {
      failure = e;
    }
  }
  if (failure.empty())
    if (const int e = detail::syncFile(part)) failure = std::strerror(e);
  if (failure.empty() && beforeNamed) {
    try {
      beforeNamed(part);
    } catch (...) {
      fs::remove(part, ec);
      throw;
    }
  }
  if (failure.empty()) {
    if (::rename(part.c_str(), path.c_str()) == 0)
      detail::syncFolderOf(path);
    else
      failure = std::strerror(errno);
  }
  if (!failure.empty()) {
    fs::remove(part, ec);
    com::raise(ErrCannotCreate, "Cannot create the database '" + path + "': " + failure);
  }
}

}  // namespace

bool ensureDatabase(const std::string& path, const std::function<void(const std::string& newFile)>& beforeNamed) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    // A link whose target is gone (a drive not mounted) is left as it is:
    // a new database in its place would cut the link to the readings.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
      const fs::path target = fs::read_symlink(path, ec);
      com::raise(ErrCannotCreate, "The file '" + path + "' is a link to '" + target.string() +
                                      "', which cannot be found. Nothing was created; make the target reachable "
                                      "or remove the link to start with a new database.");
    }
    create(path, beforeNamed);
    return true;
  }
  if (ec) cannotOpenNow(path, ec.message());
  if (!fs::is_regular_file(status)) notADatabase(path, "not a file");
  if (!startsAsSqlite(path)) notADatabase(path, "it does not start as an SQLite database");

  Handle db(path, SQLITE_OPEN_READWRITE);
  if (!db.get()) engineFailure(path, db.code(), db.error(), db.systemErrno());

  // Read what the file holds; nothing is written before all checks passed.
  std::map<std::string, std::string> present;  // lower-case name -> type
  std::map<std::string, std::string> indexSql;  // lower-case index name -> the statement that made it
  {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "SELECT type, lower(name), sql FROM sqlite_master", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      present[name] = type;
      if (type == "index") {
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        indexSql[name] = sql ? sql : "";
      }
      rc = SQLITE_OK;
    }
    const std::string text = sqlite3_errmsg(db.get());
    const int systemErrno = sqlite3_system_errno(db.get());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) engineFailure(path, rc, text, systemErrno);
  }

  const SchemaImage image;
  const std::vector<SchemaObject> needed = schemaObjects(image);
  auto has = [&](const SchemaObject& object) {
    const auto it = present.find(object.name);
    return it != present.end() && it->second == object.kind;
  };
  std::string missing;
  for (const SchemaObject& object : needed)
    if (object.name != "usernumber" && !has(object))
      missing += (missing.empty() ? "" : ", ") + object.kind + " " + object.spelled;
  if (!missing.empty())
    com::raise(ErrMissingTables, "The database '" + path + "' lacks " + missing +
                                     ". It was left as it is; move it away to start with a new database.");

  // Tables of these names with other columns (an older layout, another
  // program's file) would take the program's writes and fail on its first
  // query: such a file is refused before anything is written to it.
  std::string otherLayout;
  auto note = [&](const std::string& what) { otherLayout += (otherLayout.empty() ? "" : "; ") + what; };
  for (const SchemaObject& object : needed) {
    if (!has(object)) continue;  // usernumber, made below
    const Columns columns = columnsOf(db.get(), object.name);
    if (columns.code != SQLITE_OK) {
      if (outOfReach(columns.code)) engineFailure(path, columns.code, columns.text, columns.systemErrno);
      note(object.kind + " " + object.spelled + " cannot be read (" + columns.text + ")");
      continue;
    }
    std::vector<std::string> there;
    for (const std::string& name : columns.names) there.push_back(lower(name));
    std::string lacking;
    for (const std::string& name : object.columns)
      if (std::find(there.begin(), there.end(), lower(name)) == there.end())
        lacking += (lacking.empty() ? "" : ", ") + name;
    if (!lacking.empty()) {
      note(object.kind + " " + object.spelled + " lacks " + lacking);
    } else if (object.name == ReadByPosition) {
      std::vector<std::string> wanted;
      for (const std::string& name : object.columns) wanted.push_back(lower(name));
      if (!std::equal(wanted.begin(), wanted.end(), there.begin())) {
        std::string order;
        for (const std::string& name : object.columns) order += (order.empty() ? "" : ", ") + name;
        note(object.kind + " " + object.spelled + " does not begin with the columns " + order + " in this order");
      }
    }
  }
  if (!otherLayout.empty())
    com::raise(ErrMissingTables, "The database '" + path + "' is of another layout: " + otherLayout +
                                     ". It was left as it is; move it away to start with a new database.");

  // Indexes only make reading faster: one that the file cannot take now (a
  // file that cannot be written) is left out, and the rows stay as they are
  // either way. One of an earlier form is made anew, in one transaction, so
  // the file keeps the old one when the new one cannot be made.
  for (const SchemaIndex& index : schemaIndexes(image)) {
    const auto held = indexSql.find(index.name);
    if (held == indexSql.end()) {
      db.exec(index.ddl);
    } else if (held->second != index.ddl) {
      if (!db.exec("BEGIN IMMEDIATE; DROP INDEX \"" + index.name + "\"; " + index.ddl + "; COMMIT;").empty())
        db.exec("ROLLBACK");
    }
  }

  const bool hasTable = present.count("usernumber") > 0;
  bool hasRow = false;
  if (hasTable) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM usernumber LIMIT 1", -1, &st, nullptr) == SQLITE_OK)
      hasRow = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
  }
  if (hasTable && hasRow) return false;

  const DefaultRow row = defaultUsernumber(image);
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
