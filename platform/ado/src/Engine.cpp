#include "Engine.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "com/Err.h"
#include "strings/PlatformTexts.h"

namespace ado {

using strings::PlatformText;
namespace detail {
namespace {

// The engine keeps no tally of the memory it holds: the tally takes a lock
// at every allocation, a tenth of the time that reading a long result
// takes, and nothing in the program reads it. The setting must come before
// the engine starts (the first database opened by any part of the
// program), hence at load.
[[maybe_unused]] const int noMemoryTally = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

}  // namespace

void raiseEngine(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (text.empty()) text = sqlite3_errstr(rc);
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  int diskError = 0;
  if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ)
    diskError = sqlite3_system_errno(db);
  else if ((rc & 0xff) == SQLITE_CORRUPT && file && *file)
    diskError = failedRead(file);
  if (diskError)
    com::raise(adErrCannotRead,
               strings::platformText(PlatformText::CannotOpenNow, {file ? file : "", std::strerror(diskError)}));
  com::raise(com::err::DatabaseError, text);
}

Statement::Statement(sqlite3* db, const std::string& sql, std::string* tail) : db_(db) {
  const char* rest = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, &rest);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    raiseEngine(db, rc);
  }
  if (tail) *tail = rest ? std::string(rest) : std::string();
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

std::string storedDateText(com::DateValue d) {
  const com::DateParts p = com::splitDate(d);
  char buf[32];
  if (p.hour || p.minute || p.second)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buf;
}

void Statement::bind(int index, const Variant& v) {
  int rc = SQLITE_OK;
  using T = Variant::Type;
  switch (v.type()) {
    case T::Empty:
    case T::Null:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case T::Bool:
      rc = sqlite3_bind_int64(stmt_, index, *v.boolIf() ? 1 : 0);
      break;
    case T::Integer:
      rc = sqlite3_bind_int64(stmt_, index, *v.integerIf());
      break;
    case T::Double:
      rc = sqlite3_bind_double(stmt_, index, *v.doubleIf());
      break;
    case T::Date: {
      const std::string text = storedDateText(*v.dateIf());
      rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case T::String: {
      const std::string& s = *v.stringIf();
      rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) raiseEngine(db_, rc);
}

void Statement::bindAll(const std::vector<Variant>& values, size_t first, int count) {
  if (!stmt_) return;
  const int marks = count >= 0 ? count : sqlite3_bind_parameter_count(stmt_);
  if (first + static_cast<size_t>(marks) > values.size())
    com::raise(com::err::DatabaseError, strings::platformText(PlatformText::NoParameterValue));
  for (int i = 0; i < marks; ++i) bind(i + 1, values[first + static_cast<size_t>(i)]);
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  raiseEngine(db_, rc);
}

void Statement::runToEnd() {
  while (step()) {
  }
}

SqliteConnection::SqliteConnection(const std::string& path) : path_(path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    com::raise(com::err::DatabaseError, strings::platformText(PlatformText::FileNotFound, {path}));
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    com::raise(com::err::DatabaseError, strings::platformText(PlatformText::CannotOpenFile, {path, text}));
  }
  sqlite3_extended_result_codes(db_, 1);
  // A write that reported success survives a power cut: in the engine's
  // default journal mode the commit is complete only once the journal's
  // removal is on the disk too (the folder synced after it); until then a
  // cut brings the journal back and the write rolls back.
  sqlite3_exec(db_, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
  // Another program (or a second instance) holding the file waits a while
  // instead of failing at once.
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_update_hook(db_, &SqliteConnection::updateHook, this);
  sqlite3_commit_hook(db_, &SqliteConnection::commitHook, this);
  sqlite3_rollback_hook(db_, &SqliteConnection::rollbackHook, this);
}

SqliteConnection::~SqliteConnection() {
  sqlite3_finalize(dataVersion_);
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
}

void SqliteConnection::updateHook(void* self, int op, const char*, const char*, sqlite3_int64 rowid) {
  auto* c = static_cast<SqliteConnection*>(self);
  ++c->writes_;
  if (c->capturing_ && op == SQLITE_INSERT && !c->captured_) c->captured_ = rowid;
}

int SqliteConnection::commitHook(void* self) {
  ++static_cast<SqliteConnection*>(self)->writes_;
  return 0;
}

void SqliteConnection::rollbackHook(void* self) { ++static_cast<SqliteConnection*>(self)->writes_; }

int64_t SqliteConnection::dataVersion() {
  if (!dataVersion_ && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(dataVersion_);
    dataVersion_ = nullptr;
    return -1;
  }
  const int64_t version = sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
  sqlite3_reset(dataVersion_);
  return version;
}

void SqliteConnection::beginInsertCapture() {
  capturing_ = true;
  captured_.reset();
}

std::optional<int64_t> SqliteConnection::endInsertCapture() {
  capturing_ = false;
  auto r = captured_;
  captured_.reset();
  return r;
}

void SqliteConnection::addPartialRead(PartialRead* reader) {
  if (std::find(partialReads_.begin(), partialReads_.end(), reader) == partialReads_.end())
    partialReads_.push_back(reader);
}

void SqliteConnection::removePartialRead(PartialRead* reader) {
  partialReads_.erase(std::remove(partialReads_.begin(), partialReads_.end(), reader), partialReads_.end());
}

void SqliteConnection::finishPartialReads() {
  std::exception_ptr first;
  while (!partialReads_.empty()) {
    PartialRead* reader = partialReads_.back();
    try {
      reader->finishReading();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    removePartialRead(reader);  // in case it did not take itself off
  }
  if (first) std::rethrow_exception(first);
}

void SqliteConnection::beforeWrite() {
  ++writes_;
  waitWhileWritesHeld(path_);
  finishPartialReads();
}

namespace {

// Writes, and also transaction statements, which the engine counts as
// read-only although a rollback ends the reads in progress.
bool needsFinishedReads(sqlite3_stmt* st) {
  if (!sqlite3_stmt_readonly(st)) return true;
  const char* sql = sqlite3_sql(st);
  if (!sql) return false;
  while (*sql == ' ' || *sql == '\t' || *sql == '\r' || *sql == '\n') ++sql;
  std::string word;
  while (std::isalpha(static_cast<unsigned char>(*sql)))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(*sql++)));
  return word == "BEGIN" || word == "COMMIT" || word == "END" || word == "ROLLBACK" || word == "SAVEPOINT" ||
         word == "RELEASE";
}

}  // namespace

long SqliteConnection::execute(const std::string& sql, const std::vector<Variant>& parameters) {
  std::string rest = sql;
  size_t used = 0;
  long changed = 0;
  while (true) {
    std::string tail;
    Statement st(db_, rest, &tail);
    if (st.empty()) {
      if (tail.empty() || tail == rest) break;
      rest = std::move(tail);
      continue;
    }
    const int marks = sqlite3_bind_parameter_count(st.get());
    st.bindAll(parameters, used, marks);
    used += static_cast<size_t>(marks);
    if (needsFinishedReads(st.get())) beforeWrite();
    st.runToEnd();
    if (!sqlite3_stmt_readonly(st.get())) changed += sqlite3_changes(db_);
    if (tail.empty()) break;
    rest = std::move(tail);
  }
  return changed;
}

void SqliteConnection::beginTrans() {
  finishPartialReads();
  if (depth_ > 0 && sqlite3_get_autocommit(db_)) depth_ = 0;  // the engine ended it after a failure
  const std::string sql = depth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT ado_trans_" + std::to_string(depth_ + 1);
  execute(sql);
  ++depth_;
}

void SqliteConnection::commitTrans() {
  finishPartialReads();
  if (depth_ > 0 && sqlite3_get_autocommit(db_)) depth_ = 0;
  if (depth_ == 0) com::raise(adErrNoTransaction, strings::platformText(PlatformText::NoTransaction));
  execute(depth_ == 1 ? std::string("COMMIT") : "RELEASE ado_trans_" + std::to_string(depth_));
  --depth_;
}

void SqliteConnection::rollbackTrans() {
  // A rollback would abort the statements still reading. It goes ahead even
  // when one of them fails to fetch: that record set keeps the rows it has.
  try {
    finishPartialReads();
  } catch (const com::RuntimeError&) {
  }
  if (depth_ > 0 && sqlite3_get_autocommit(db_)) depth_ = 0;
  if (depth_ == 0) com::raise(adErrNoTransaction, strings::platformText(PlatformText::NoTransaction));
  if (depth_ == 1) {
    execute("ROLLBACK");
  } else {
    const std::string name = "ado_trans_" + std::to_string(depth_);
    execute("ROLLBACK TO " + name + "; RELEASE " + name);
  }
  --depth_;
}

namespace {

std::mutex registryMutex;
// Never destroyed: a static of another file (a test's data folder) may let
// the connections go from its own destructor at exit.
std::map<std::string, std::shared_ptr<SqliteConnection>>& registry() {
  static auto* r = new std::map<std::string, std::shared_ptr<SqliteConnection>>;
  return *r;
}

}  // namespace

std::string fileKey(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

std::shared_ptr<SqliteConnection> openSqlite(const std::string& path) {
  if (path.empty()) com::raise(com::err::DatabaseError, strings::platformText(PlatformText::NoDataSource));
  const std::string key = fileKey(path);
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& r = registry();
  auto it = r.find(key);
  if (it != r.end()) return it->second;
  auto c = std::make_shared<SqliteConnection>(key);
  r.emplace(key, c);
  return c;
}

}  // namespace detail

std::shared_ptr<Connection> openConnection(const std::string& path) { return detail::openSqlite(path); }

int failedRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  std::vector<char> chunk(1 << 20);
  int failure = 0;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    at += n;
  }
  ::close(fd);
  return failure;
}

void closeAllConnections() {
  std::lock_guard<std::mutex> lock(detail::registryMutex);
  // No statement may go on reading a connection that is being let go: the
  // record sets fetch their remaining rows now (one that fails keeps what
  // it has).
  for (auto& [key, c] : detail::registry()) {
    try {
      c->finishPartialReads();
    } catch (...) {
    }
  }
  detail::registry().clear();
}

}  // namespace ado
