#pragma once
// Data controls and record sets over one SQLite database file, taking the SQL
// texts the windows build in the Jet dialect.
//
// An Adodc is given a connection text, a command type and a record source;
// Refresh runs the command and rebuilds its Recordset. Every Adodc whose
// connection text names the same "Data Source=" file shares one connection,
// so a window can group its writes with BeginTrans/CommitTrans.
//
// Values a person typed never go into SQL text: give them as Parameters (the
// SQL then holds a "?" for each).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/Err.h"
#include "com/Variant.h"

namespace ado {

using com::Variant;

constexpr int adCmdText = 1;
constexpr int adAffectCurrent = 1;

class Connection;
class Recordset;

// One field of the current row: read or assign its Value.
class Field {
 public:
  Field(Recordset& rs, int column) : rs_(&rs), column_(column) {}
  Variant Value() const;
  void setValue(const Variant& v);
  Field& operator=(const Variant& v) {
    setValue(v);
    return *this;
  }
  const std::string& Name() const;

 private:
  Recordset* rs_;
  int column_;
};

// Rows of one query, held compactly: each cell is an 8-byte slot and a type
// tag, texts live in one shared buffer. Grids read cells without copying.
class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  bool BOF() const;
  bool EOF() const;
  void MoveFirst();     // error 3021 when there are no rows
  void MoveLast();      // error 3021 when there are no rows
  void MoveNext();      // error 3021 when already past the last row
  void MovePrevious();  // error 3021 when already before the first row
  long RecordCount() const;
  // The current row as a position: 1-based, 0 before the first row,
  // RecordCount()+1 past the last. Setting it moves there.
  long AbsolutePosition() const;
  void setAbsolutePosition(long position);
  // A bookmark names the current row; assigning one moves back to it.
  Variant Bookmark() const;
  void setBookmark(const Variant& bookmark);

  Field Fields(const std::string& name);  // case-insensitive; error 3265 when unknown
  Field Fields(int index);
  int FieldCount() const;
  const std::string& FieldName(int index) const;
  int FieldIndex(const std::string& name) const;  // -1 when unknown

  // Starts a new row; assign Fields, then Update inserts it into the source
  // table or updatable view. Assigning a field of an existing row and then
  // calling Update writes that row. CancelUpdate drops pending assignments.
  void AddNew();
  void Update();
  void CancelUpdate();
  bool EditMode() const;
  // Deletes the current row from the source; the current row then lies
  // between its neighbours: MoveNext reaches the row after it.
  void Delete(int affect = adAffectCurrent);

  // Cell access for grids and plain-data code (0-based row and column).
  Variant cell(long row, int column) const;
  std::string cellText(long row, int column) const;

  // Observers: called after the rows were rebuilt (Refresh) or changed
  // (insert, delete, update), and after every move of the current row.
  using Listener = std::function<void()>;
  int onReset(Listener l);
  int onMove(Listener l);
  void removeListener(int token);

 private:
  friend class Adodc;
  friend class Field;
  struct Impl;
  std::unique_ptr<Impl> d_;
};

class Adodc {
 public:
  Adodc();
  ~Adodc();
  Adodc(const Adodc&) = delete;
  Adodc& operator=(const Adodc&) = delete;

  std::string ConnectionString;
  int CommandType = adCmdText;
  std::string RecordSource;
  // Bound values for the "?" marks of RecordSource.
  std::vector<Variant> Parameters;

  // Runs RecordSource and rebuilds the record set; the record set then
  // stands on its first row (BOF and EOF when there is none).
  void Refresh();
  ado::Recordset& Recordset();

  // Transactions on the connection this control shares with every control
  // of the same connection text.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // Runs a statement that returns no rows; gives the number of rows changed.
  long Execute(const std::string& sql, const std::vector<Variant>& parameters = {});

  std::shared_ptr<Connection> connection();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The file named after "Data Source=" in a connection text.
std::string dataSourceOf(const std::string& connectionText);

// Jet SQL text made ready for SQLite: "#mm/dd/yyyy#" date literals, Cint and
// whatever else the windows' texts use.
std::string translateJet(const std::string& jetSql);

// Opens (or returns the open) connection for a database file. Tests and the
// start-up use it to reach the engine directly.
std::shared_ptr<Connection> openConnection(const std::string& path);
// Forgets cached connections (the next openConnection reopens the file).
void closeAllConnections();

class Connection {
 public:
  virtual ~Connection() = default;
  virtual const std::string& path() const = 0;
  virtual long execute(const std::string& sql, const std::vector<Variant>& parameters = {}) = 0;
  virtual void beginTrans() = 0;
  virtual void commitTrans() = 0;
  virtual void rollbackTrans() = 0;
  virtual bool inTransaction() const = 0;
  // Copies the whole database to a file through the engine's online backup.
  virtual void backupTo(const std::string& path) = 0;
};

}  // namespace ado
