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
#include "ado/Adodc.h"
#include "com/Err.h"
#include "strings/PlatformTexts.h"

namespace database {
namespace {

namespace fs = std::filesystem;
using detail::Handle;
using strings::PlatformText;
using strings::platformText;

// ---- What the user is told ----------------------------------------------------

[[noreturn]] void notADatabase(const std::string& path, const std::string& why) {
  com::raise(ErrNotADatabase, platformText(PlatformText::NotAReadableDatabase, {path, why}));
}

// A sound file may be out of reach for a while: it says nothing about the
// file, so nothing is said about moving it.
[[noreturn]] void cannotOpenNow(const std::string& path, const std::string& why) {
  com::raise(ErrCannotOpen, platformText(PlatformText::CannotOpenNow, {path, why}));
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
  // The engine words a read that the disk failed as a damaged file.
  if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
    if (const int e = ado::failedRead(path)) cannotOpenNow(path, std::strerror(e));
  if (!outOfReach(code)) notADatabase(path, text);
  if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
    cannotOpenNow(path, platformText(PlatformText::HeldByAnotherProgram, {text}));
  cannotOpenNow(path, systemErrno ? std::string(std::strerror(systemErrno)) + ": " + text : text);
}

// ---- Reading ---------------------------------------------------------------------

// A query whose every step is checked: a failure is never taken for the
// end of the rows. On the file at path, a failure is the file's (out of
// reach, or no readable database); on the schema applied in memory (no
// path) the schema's own fault.
class Query {
 public:
  Query(sqlite3* db, const std::string& sql, std::string path = {}) : db_(db), sql_(sql), path_(std::move(path)) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) fail(sqlite3_errcode(db));
  }
  ~Query() { sqlite3_finalize(st_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void bind(int index, const std::string& text) {
    if (const int rc = sqlite3_bind_text(st_, index, text.c_str(), -1, SQLITE_TRANSIENT); rc != SQLITE_OK) fail(rc);
  }
  // True on a row, false at the end; raises on anything else.
  bool nextRow() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
  }
  sqlite3_stmt* get() const { return st_; }
  std::string text(int column) const {
    const unsigned char* t = sqlite3_column_text(st_, column);
    return t ? reinterpret_cast<const char*>(t) : "";
  }

 private:
  [[noreturn]] void fail(int rc) {
    const std::string text = sqlite3_errmsg(db_);
    const int systemErrno = sqlite3_system_errno(db_);
    if (path_.empty()) com::raise(com::err::DatabaseError, platformText(PlatformText::EngineRefuses, {sql_, text}));
    engineFailure(path_, rc, text, systemErrno);
  }

  sqlite3* db_;
  std::string sql_;
  std::string path_;
  sqlite3_stmt* st_ = nullptr;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A definition as the engine keeps it, with every run of blanks outside
// quotes made one blank: two texts that differ only there define the same.
std::string normalized(const std::string& sql) {
  std::string out;
  char quote = 0;
  bool blank = false;
  for (const char c : sql) {
    if (quote) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
    if (c == '\'' || c == '"' || c == '`') quote = c;
    if (c == '[') quote = ']';
  }
  return out;
}

// The column definitions of a CREATE TABLE text by lower-case column name,
// normalized.
std::map<std::string, std::string> columnDefinitions(const std::string& createTable) {
  std::map<std::string, std::string> out;
  const std::string text = normalized(createTable);
  size_t at = text.find('(');
  if (at == std::string::npos) return out;
  int depth = 0;
  char quote = 0;
  std::string current;
  auto finish = [&] {
    std::string def = current;
    while (!def.empty() && def.front() == ' ') def.erase(0, 1);
    while (!def.empty() && def.back() == ' ') def.pop_back();
    current.clear();
    if (def.empty()) return;
    std::string name;
    size_t end = 0;
    const char open = def[0];
    if (open == '"' || open == '`' || open == '[') {
      const char close = open == '[' ? ']' : open;
      end = def.find(close, 1);
      name = def.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
      end = def.find(' ');
      name = def.substr(0, end);
    }
    out[lower(name)] = def;
  };
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (quote) {
      current += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') quote = c;
    if (c == '[') quote = ']';
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) break;
    if (c == ',' && depth == 0) {
      finish();
      continue;
    }
    current += c;
  }
  finish();
  return out;
}

bool isComputed(const std::string& columnDefinition) {
  return lower(columnDefinition).find(" as (") != std::string::npos;
}

// ---- The program's own schema -------------------------------------------------

// The schema applied to a private in-memory database, to read back what it
// makes.
class SchemaImage {
 public:
  SchemaImage() : mem_(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (const std::string e = mem_.exec(schemaSql()); !e.empty())
      com::raise(ErrCannotCreate, platformText(PlatformText::SchemaDoesNotApply, {e}));
  }
  sqlite3* get() const { return mem_.get(); }

 private:
  Handle mem_;
};

// What a file (or the schema) holds: its objects, the statements that made
// them, and the triggers on its tables and views.
struct Contents {
  std::map<std::string, std::string> type;  // lower-case name -> "table", "view", "index", "trigger"
  std::map<std::string, std::string> sql;   // lower-case name -> the statement that made it
  std::map<std::string, std::string> spelled;
  struct Trigger {
    std::string spelled, on, sql;  // on: lower-case name of its table or view
  };
  std::map<std::string, Trigger> triggers;  // lower-case name
  bool has(const std::string& name, const std::string& kind) const {
    const auto it = type.find(name);
    return it != type.end() && it->second == kind;
  }
};

Contents contentsOf(sqlite3* db, const std::string& path) {
  Contents c;
  Query objects(db, "SELECT type, lower(name), name, lower(tbl_name), sql FROM sqlite_master", path);
  while (objects.nextRow()) {
    const std::string name = objects.text(1);
    c.type[name] = objects.text(0);
    c.sql[name] = objects.text(4);
    c.spelled[name] = objects.text(2);
    if (objects.text(0) == "trigger") c.triggers[name] = {objects.text(2), objects.text(3), objects.text(4)};
  }
  return c;
}

// The usernumber table and its starting row, as the schema writes them.
struct DefaultRow {
  std::string ddl;
  std::vector<std::string> columns;
  std::vector<sqlite3_int64> values;
};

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

// The columns of a table or view (generated ones too), in their order. A
// view over columns that are not there cannot tell them: then a failure of
// its own, which the caller names, unless the file is out of reach.
struct Columns {
  std::vector<std::string> names;  // as spelled in the file
  std::string failure;
};

Columns columnsOf(sqlite3* db, const std::string& object, const std::string& path) {
  Columns out;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_xinfo(?1)", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, object.c_str(), -1, SQLITE_TRANSIENT);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* name = sqlite3_column_text(st, 0);
    out.names.push_back(name ? reinterpret_cast<const char*>(name) : "");
    rc = SQLITE_OK;
  }
  const std::string text = sqlite3_errmsg(db);
  const int systemErrno = sqlite3_system_errno(db);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    if (path.size() && (outOfReach(rc) || (rc & 0xff) == SQLITE_CORRUPT)) engineFailure(path, rc, text, systemErrno);
    out.failure = text;
  }
  return out;
}

std::vector<SchemaObject> schemaObjects(const SchemaImage& image) {
  std::vector<SchemaObject> out;
  Query objects(image.get(),
                "SELECT lower(name), name, type FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY rowid");
  while (objects.nextRow())
    out.push_back(
        {objects.text(0), objects.text(1), objects.text(2), columnsOf(image.get(), objects.text(1), {}).names});
  return out;
}

// The table the save window reads by position, not by name.
constexpr const char* ReadByPosition = "savedata";
// The table whose computed columns the program's queries read, and the
// view that new readings go in through.
constexpr const char* Readings = "bloodpresure";
constexpr const char* ReadingsView = "bloodpresure1";

// The kind of a table or view, in the words of the language shown.
std::string kindText(const SchemaObject& object) {
  return platformText(object.kind == "view" ? PlatformText::ViewKind : PlatformText::TableKind);
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : between) + part;
  return out;
}

// ---- The steps of ensureDatabase ---------------------------------------------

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

// The tables and view that the program's SQL reads and writes, with their
// columns: a file whose tables of these names hold other columns (an older
// layout, another program's file) would take the program's writes and fail
// on its first query. Gives what is wrong, nothing when all is there.
std::vector<std::string> layoutFaults(sqlite3* db, const std::string& path, const Contents& file,
                                      const std::vector<SchemaObject>& needed) {
  std::vector<std::string> faults;
  for (const SchemaObject& object : needed) {
    if (!file.has(object.name, object.kind)) continue;  // usernumber, made later
    const Columns columns = columnsOf(db, object.name, path);
    if (!columns.failure.empty()) {
      faults.push_back(
          platformText(PlatformText::SchemaObjectUnreadable, {kindText(object), object.spelled, columns.failure}));
      continue;
    }
    std::vector<std::string> there;
    for (const std::string& name : columns.names) there.push_back(lower(name));
    std::vector<std::string> lacking;
    for (const std::string& name : object.columns)
      if (std::find(there.begin(), there.end(), lower(name)) == there.end()) lacking.push_back(name);
    if (!lacking.empty()) {
      faults.push_back(
          platformText(PlatformText::SchemaObjectLacks, {kindText(object), object.spelled, joined(lacking, ", ")}));
    } else if (object.name == ReadByPosition) {
      std::vector<std::string> wanted;
      for (const std::string& name : object.columns) wanted.push_back(lower(name));
      if (!std::equal(wanted.begin(), wanted.end(), there.begin()))
        faults.push_back(platformText(PlatformText::SchemaObjectColumnOrder,
                                      {kindText(object), object.spelled, joined(object.columns, ", ")}));
    }
  }
  return faults;
}

// The definitions every write of the program goes through: the view new
// readings are inserted through and its triggers, the computed columns of
// the readings that the statistics and lists read, and any trigger that
// fires on a write to the program's tables. Another program's versions of
// them (one that drops the inserted rows, swaps values, filters the view,
// stores the computed columns as plain values) would store or show
// readings other than the user's without a word, so they must be the
// program's own. Gives what differs.
std::vector<std::string> definitionFaults(const Contents& file, const Contents& own,
                                          const std::vector<SchemaObject>& needed) {
  std::vector<std::string> faults;
  if (normalized(file.sql.at(ReadingsView)) != normalized(own.sql.at(ReadingsView)))
    faults.push_back(platformText(PlatformText::ViewNotTheProgramsOwn, {file.spelled.at(ReadingsView)}));

  const auto fileColumns = columnDefinitions(file.sql.at(Readings));
  for (const auto& [name, definition] : columnDefinitions(own.sql.at(Readings))) {
    if (!isComputed(definition)) continue;
    const auto it = fileColumns.find(name);
    if (it == fileColumns.end()) continue;  // told as a lacking column
    const std::string column = definition.substr(0, definition.find(' '));
    if (!isComputed(it->second))
      faults.push_back(platformText(PlatformText::ColumnNotComputed, {column, file.spelled.at(Readings)}));
    else if (it->second != definition)
      faults.push_back(
          platformText(PlatformText::ComputedColumnNotTheProgramsOwn, {column, file.spelled.at(Readings)}));
  }

  std::vector<std::string> programObjects;
  for (const SchemaObject& object : needed) programObjects.push_back(object.name);
  for (const auto& [name, trigger] : file.triggers) {
    if (std::find(programObjects.begin(), programObjects.end(), trigger.on) == programObjects.end()) continue;
    const auto mine = own.triggers.find(name);
    if (mine == own.triggers.end() || mine->second.on != trigger.on ||
        normalized(mine->second.sql) != normalized(trigger.sql))
      faults.push_back(
          platformText(PlatformText::TriggerNotTheProgramsOwn, {trigger.spelled, file.spelled.at(trigger.on)}));
  }
  for (const auto& [name, trigger] : own.triggers)
    if (!file.triggers.count(name)) faults.push_back(platformText(PlatformText::TriggerMissing, {trigger.spelled}));
  return faults;
}

// Checks the existing file at path, open on db, without writing anything;
// raises when it cannot be used. Gives what it holds.
Contents checkExisting(sqlite3* db, const std::string& path, const SchemaImage& image, const Contents& own) {
  const Contents file = contentsOf(db, path);
  const std::vector<SchemaObject> needed = schemaObjects(image);

  std::vector<std::string> missing;
  for (const SchemaObject& object : needed)
    if (object.name != "usernumber" && !file.has(object.name, object.kind))
      missing.push_back(kindText(object) + " " + object.spelled);
  if (!missing.empty())
    com::raise(ErrMissingTables, platformText(PlatformText::DatabaseLacks, {path, joined(missing, ", ")}));

  std::vector<std::string> faults = layoutFaults(db, path, file, needed);
  for (std::string& fault : definitionFaults(file, own, needed)) faults.push_back(std::move(fault));
  if (!faults.empty())
    com::raise(ErrMissingTables, platformText(PlatformText::DatabaseOfOtherLayout, {path, joined(faults, "; ")}));
  return file;
}

// Whether usernumber holds its row; a read that fails is the file's
// failure, never an empty table.
bool hasSettingsRow(sqlite3* db, const std::string& path, const Contents& file) {
  if (!file.has("usernumber", "table")) return false;
  Query row(db, "SELECT 1 FROM usernumber LIMIT 1", path);
  return row.nextRow();
}

// Runs sql on the file; a failure that comes from the disk ends the start
// as one out of reach. Gives the engine's text of any other failure.
std::string writeOrReach(Handle& db, const std::string& path, const std::string& sql) {
  std::string failure = db.exec(sql);
  if (!failure.empty()) {
    const int code = db.code();
    const int systemErrno = db.systemErrno();
    db.exec("ROLLBACK");
    if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CORRUPT)
      engineFailure(path, code, failure, systemErrno);
  }
  return failure;
}

// Indexes only make reading faster: one that the file cannot take now (a
// file that cannot be written) is left out, and the rows stay as they are
// either way. One of an earlier form is made anew, in one transaction, so
// the file keeps the old one when the new one cannot be made.
void addMissingIndexes(Handle& db, const std::string& path, const Contents& file, const Contents& own) {
  for (const auto& [name, type] : own.type) {
    if (type != "index" || own.sql.at(name).empty()) continue;
    const std::string& ddl = own.sql.at(name);
    if (!file.has(name, "index"))
      writeOrReach(db, path, ddl);
    else if (file.sql.at(name) != ddl)
      writeOrReach(db, path, "BEGIN IMMEDIATE; DROP INDEX \"" + name + "\"; " + ddl + "; COMMIT;");
  }
}

// A missing usernumber table or row gets the default row.
void addSettingsRow(Handle& db, const std::string& path, const Contents& file, const SchemaImage& image) {
  const DefaultRow row = defaultUsernumber(image);
  std::string sql = "BEGIN IMMEDIATE;\n";
  if (!file.has("usernumber", "table")) sql += row.ddl + ";\n";
  std::vector<std::string> names, values;
  for (size_t i = 0; i < row.values.size(); ++i) {
    names.push_back("\"" + row.columns[i] + "\"");
    values.push_back(std::to_string(row.values[i]));
  }
  sql += "INSERT INTO usernumber (" + joined(names, ", ") + ") VALUES (" + joined(values, ", ") + ");\nCOMMIT;";
  if (const std::string e = writeOrReach(db, path, sql); !e.empty())
    com::raise(com::err::DatabaseError, platformText(PlatformText::MeterSettingsNotWritten, {path, e}));
}

}  // namespace

bool databaseMissing(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() != fs::file_type::not_found) {
    if (ec) cannotOpenNow(path, ec.message());
    return false;
  }
  // A link whose target is gone (a drive not mounted) is left as it is.
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path target = fs::read_symlink(path, ec);
    com::raise(ErrCannotCreate, platformText(PlatformText::LinkTargetMissing, {path, target.string()}));
  }
  return true;
}

std::string writeNewDatabase(const std::string& path) {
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
  if (!failure.empty()) {
    fs::remove(part, ec);
    com::raise(ErrCannotCreate, platformText(PlatformText::CannotCreateDatabase, {path, failure}));
  }
  return part;
}

void nameNewDatabase(const std::string& newFile, const std::string& path) {
  if (::rename(newFile.c_str(), path.c_str()) == 0) {
    detail::syncFolderOf(path);
    return;
  }
  const int e = errno;
  std::error_code ec;
  fs::remove(newFile, ec);
  com::raise(ErrCannotCreate, platformText(PlatformText::CannotCreateDatabase, {path, std::strerror(e)}));
}

bool ensureDatabase(const std::string& path) {
  if (databaseMissing(path)) {
    nameNewDatabase(writeNewDatabase(path), path);
    return true;
  }
  if (!fs::is_regular_file(path)) notADatabase(path, platformText(PlatformText::NotAFile));
  if (!startsAsSqlite(path)) notADatabase(path, platformText(PlatformText::NotADatabaseFile));

  Handle db(path, SQLITE_OPEN_READWRITE);
  if (!db.get()) engineFailure(path, db.code(), db.error(), db.systemErrno());
  const SchemaImage image;
  const Contents own = contentsOf(image.get(), {});
  // Everything read and checked before anything is written.
  const Contents file = checkExisting(db.get(), path, image, own);
  const bool settingsRow = hasSettingsRow(db.get(), path, file);

  addMissingIndexes(db, path, file, own);
  if (!settingsRow) addSettingsRow(db, path, file, image);
  return false;
}

}  // namespace database
