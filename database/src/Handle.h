#pragma once
// What the database code shares among its files: a private engine handle,
// and the steps that make a written file durable.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace database::detail {

// A private handle: checking or copying a file must neither create it by
// accident nor leave a shared connection behind.
class Handle {
 public:
  Handle(const std::string& path, int flags) {
    code_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code_ != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code_);
      systemErrno_ = db_ ? sqlite3_system_errno(db_) : 0;
      sqlite3_close_v2(db_);
      db_ = nullptr;
    } else {
      sqlite3_busy_timeout(db_, 5000);
    }
  }
  ~Handle() { sqlite3_close_v2(db_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  sqlite3* get() const { return db_; }
  const std::string& error() const { return error_; }
  // The engine's result code of the open or of the last exec, and the
  // system's error number behind it (0 when none).
  int code() const { return code_; }
  int systemErrno() const { return db_ ? sqlite3_system_errno(db_) : systemErrno_; }

  // Runs sql; gives the engine's text on failure, "" on success.
  std::string exec(const std::string& sql) {
    char* msg = nullptr;
    code_ = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
    std::string text;
    if (code_ != SQLITE_OK) text = msg ? msg : sqlite3_errstr(code_);
    sqlite3_free(msg);
    return text;
  }

 private:
  sqlite3* db_ = nullptr;
  int code_ = SQLITE_OK;
  int systemErrno_ = 0;
  std::string error_;
};

// Makes what was written to path durable: 0, or the system's error number.
inline int syncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

// Makes the names in file's folder durable (a rename, a new file).
inline void syncFolderOf(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace database::detail
