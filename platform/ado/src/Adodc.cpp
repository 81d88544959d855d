/*
 * Each control reaches its connection through the shared registry by the "Data Source=" file of
 * its connection text, on every call, so controls naming the same file share one connection and
 * its transactions. Refresh turns the command into SQLite text and hands it to the record set's
 * load. ExecuteExpecting wraps one write in its own transaction, or a savepoint within the
 * caller's, so a wrong row count undoes it.
 */
#include "JetSql.h"
#include "RecordsetImpl.h"
#include "com/Err.h"
#include "strings/PlatformTexts.h"

namespace ado {

using strings::PlatformText;

struct Adodc::Impl {
  ado::Recordset recordset;
};

Adodc::Adodc() : d_(std::make_unique<Impl>()) {}
Adodc::~Adodc() = default;

ado::Recordset& Adodc::Recordset() { return d_->recordset; }

std::shared_ptr<Connection> Adodc::connection() { return detail::openSqlite(dataSourceOf(ConnectionString)); }

void Adodc::Refresh() {
  auto& rs = *d_->recordset.d_;
  std::shared_ptr<detail::SqliteConnection> conn;
  std::string sql;
  try {
    conn = detail::openSqlite(dataSourceOf(ConnectionString));
    if (CommandType == adCmdText)
      sql = translateJet(RecordSource);
    else if (CommandType == adCmdTable)
      sql = "SELECT * FROM " + jet::quoteName(RecordSource);
    else
      com::raise(adErrInvalidArgument, strings::platformText(PlatformText::UnknownCommandType, {std::to_string(CommandType)}));
  } catch (...) {
    // The old rows no longer answer to this control's settings.
    rs.clear();
    // Listener failures are swallowed so that the error rethrown is the one from opening or
    // translating.
    try {
      rs.fire(true);
      rs.fire(false);
    } catch (...) {
    }
    throw;
  }
  // Load runs outside the try, so its failures skip the clearing above.
  rs.load(conn, sql, Parameters);
}

void Adodc::BeginTrans() { connection()->beginTrans(); }
void Adodc::CommitTrans() { connection()->commitTrans(); }
void Adodc::RollbackTrans() { connection()->rollbackTrans(); }

long Adodc::Execute(const std::string& sql, const std::vector<Variant>& parameters) {
  return connection()->execute(translateJet(sql), parameters);
}

void Adodc::ExecuteExpecting(long rows, const std::string& sql, const std::vector<Variant>& parameters) {
  const auto conn = connection();
  const std::string text = translateJet(sql);
  conn->beginTrans();
  long changed = 0;
  try {
    changed = conn->execute(text, parameters);
  } catch (...) {
    // A failed rollback is ignored so the statement's own error is the one raised.
    try {
      conn->rollbackTrans();
    } catch (...) {
    }
    throw;
  }
  // For example, rows 1 and changed 0: the write is rolled back and adErrRowsChanged is raised.
  if (changed != rows) {
    try {
      conn->rollbackTrans();
    } catch (...) {
    }
    com::raise(adErrRowsChanged, strings::platformText(PlatformText::RowsChangedByWrite, {std::to_string(changed), std::to_string(rows)}));
  }
  conn->commitTrans();
}

}  // namespace ado
