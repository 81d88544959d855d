/*
 * Builds test database files and reads them back. A FixtureDb creates the schema when constructed;
 * chained calls then fill its tables through the program's own connection layer, and rows, count
 * and column read results through an Adodc control using connectionText. Two free functions reach
 * the file from outside that layer: valueIn reads one value with SQLite directly, and
 * otherProgramRuns runs SQL in a separate sqlite3 shell process.
 */
#include "support/FixtureDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ado/Adodc.h"
#include "database/Database.h"

namespace support {

// Returns the first column of the first row, empty for NULL or no row, and the engine's error
// message when preparing or stepping fails.
std::string valueIn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK ? sqlite3_step(st) : SQLITE_ERROR;
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      value = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc != SQLITE_DONE) {
      value = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  } else {
    value = db ? sqlite3_errmsg(db) : "cannot open";
  }
  sqlite3_close(db);
  return value;
}

std::string otherProgramRuns(const std::string& path, const std::string& sql) {
  // The engine's own shell, in a process of its own: what another program
  // writes reaches the file exactly as it would, locks and all.
  int input[2], errors[2];
  // If the second pipe fails, the first is closed before returning.
  if (::pipe2(input, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return std::string("pipe: ") + std::strerror(errno);
  }
  const pid_t pid = ::fork();
  // The shell reads the script from input and writes both standard output and errors into one
  // pipe, so any printed output counts as something said; -bail stops at the first error and
  // .timeout 5000 makes it wait up to five seconds on a locked file.
  if (pid == 0) {
    ::dup2(input[0], 0);
    ::dup2(errors[1], 1);
    ::dup2(errors[1], 2);
    ::execlp("sqlite3", "sqlite3", "-bail", "-batch", "-cmd", ".timeout 5000", path.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(errors[1]);
  // The semicolon ends the last statement even when sql has none of its own.
  const std::string script = sql + ";\n";
  // Writes in a loop because the pipe may take only part of the script per call; skipped when fork
  // failed.
  for (size_t done = 0; pid > 0 && done < script.size();) {
    const ssize_t n = ::write(input[1], script.data() + done, script.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(input[1]);
  std::string said;
  char chunk[512];
  // Reads until the shell's end of the pipe closes, which happens when it exits.
  for (ssize_t n; (n = ::read(errors[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<size_t>(n));
  ::close(errors[0]);
  // After a failed fork the pipes are still drained and closed before the error is returned.
  if (pid < 0) return std::string("fork: ") + std::strerror(errno);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Success needs exit status 0 and no output at all; a query that prints rows returns those rows
  // instead.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && said.empty()) return "";
  // 127 is the status the child sets when execlp fails.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "the sqlite3 program cannot be started";
  return said.empty() ? "sqlite3 ended with status " + std::to_string(status) : said;
}

FixtureDb::FixtureDb(std::string path) : path_(std::move(path)) { database::ensureDatabase(path_); }

// Jet connection text with the file path as its data source, for the Adodc used by rows.
std::string FixtureDb::connectionText() const {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_ + ";Persist Security Info=False";
}

long FixtureDb::exec(const std::string& sql, const std::vector<Variant>& parameters) {
  // Opens a new connection for each statement.
  return ado::openConnection(path_)->execute(sql, parameters);
}

FixtureDb& FixtureDb::settings(Variant userNumber, Variant memType, Variant total) {
  // Replaces whatever settings rows exist with exactly one.
  exec("DELETE FROM usernumber");
  exec("INSERT INTO usernumber (UserNumber, MemType, pidx1, pidx2, pidx3, `full`, total) VALUES (?, ?, 0, 0, 0, 0, ?)",
       {userNumber, memType, total});
  return *this;
}

FixtureDb& FixtureDb::noSettingsRow() {
  exec("DELETE FROM usernumber");
  return *this;
}

FixtureDb& FixtureDb::patient(Variant id, Variant firstName, Variant lastName) {
  exec("INSERT INTO Pateintdata (PatientID, FirstName, LastName) VALUES (?, ?, ?)", {id, firstName, lastName});
  return *this;
}

FixtureDb& FixtureDb::defaultPatients() {
  // Three patients with ids 1 to 3, named Zone1 to Zone3, with empty last names.
  return patient(1, "Zone1", "").patient(2, "Zone2", "").patient(3, "Zone3", "");
}

// The zone is stored as text in Remark.
FixtureDb& FixtureDb::reading(const Reading& r) {
  exec("INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
       {r.number, r.date, r.time, r.systolic, r.diastolic, r.pulse, std::to_string(r.zone), r.firstName, r.lastName});
  return *this;
}

// A recursive CTE numbers rows 1 to count, row i dated i - 1 days after the start day; i = 1 gives
// time "8:13 AM", systolic "127", diastolic "061" and pulse 58, and i = 2 gives "3:26 PM", "164",
// "072" and 61. The base row is always produced, so a count below 1 still inserts one row.
FixtureDb& FixtureDb::readings(int zone, long count, const std::string& firstName, const std::string& lastName) {
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
       "INSERT INTO bloodpresure (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
       "SELECT i, strftime('%m/%d/%Y', '2001-01-01', '+' || (i - 1) || ' days'), "
       "((i * 7) % 12 + 1) || ':' || printf('%02d', (i * 13) % 60) || CASE WHEN i % 2 THEN ' AM' ELSE ' PM' END, "
       "printf('%03d', 90 + (i * 37) % 90), printf('%03d', 50 + (i * 11) % 50), 55 + (i * 3) % 45, ?, ?, ? FROM n",
       {count, std::to_string(zone), firstName, lastName});
  return *this;
}

FixtureDb& FixtureDb::staged(int count) {
  // Staged rows are numbered 1 to count with the same date and readings, and their time is "9:1"
  // followed by i % 10, so i = 3 gives "9:13 AM" and i = 10 gives "9:10 AM".
  for (int i = 1; i <= count; ++i)
    exec("INSERT INTO savedata (`Number`, `Date`, `Time`, Systolic, Diastolic, Pulse, Remark) "
         "VALUES (?, '03/04/2024', '9:1' || ? || ' AM', '121', '081', 70, '01')",
         {i, i % 10});
  return *this;
}

std::vector<std::vector<Variant>> FixtureDb::rows(const std::string& sql) const {
  ado::Adodc query;
  query.ConnectionString = connectionText();
  query.RecordSource = sql;
  query.Refresh();
  ado::Recordset& rs = query.Recordset();
  std::vector<std::vector<Variant>> all;
  // Copies every cell, row by row.
  for (long r = 0; r < rs.RecordCount(); ++r) {
    std::vector<Variant> row;
    for (int c = 0; c < rs.FieldCount(); ++c) row.push_back(rs.cell(r, c));
    all.push_back(std::move(row));
  }
  return all;
}

long FixtureDb::count(const std::string& sql) const {
  const auto all = rows(sql);
  // The first cell of the first row as an integer; 0 when the query returns nothing.
  return all.empty() || all.front().empty() ? 0 : static_cast<long>(all.front().front().toInteger());
}

std::vector<std::string> FixtureDb::column(const std::string& sql) const {
  std::vector<std::string> texts;
  // The first column of each row, with empty text for a row that has no columns.
  for (const auto& row : rows(sql)) texts.push_back(row.empty() ? std::string() : row.front().toString());
  return texts;
}

}  // namespace support
