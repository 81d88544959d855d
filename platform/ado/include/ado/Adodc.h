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
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/Err.h"
#include "com/Variant.h"

// The record set's EOF keeps the name the windows use; the C library's EOF
// macro would turn every use of it into "(-1)". Code that includes this
// header and needs the C value writes std::char_traits<char>::eof().
#ifdef EOF
#undef EOF
#endif

namespace ado {

using com::Variant;

constexpr int adCmdText = 1;
constexpr int adCmdTable = 2;  // RecordSource names a table or view
constexpr int adAffectCurrent = 1;

// Error numbers of this layer, beside those of com::err (3021 no current
// row, 3709 the engine refused the command).
constexpr long adErrInvalidArgument = 3001;     // bad bookmark, position or command type
constexpr long adErrNotUpdatable = 3251;        // the record set or the field cannot be written
constexpr long adErrItemNotFound = 3265;        // no field of that name or index
constexpr long adErrNoTransaction = 3034;       // commit or rollback without BeginTrans
// The disk failed a read of the database file (an input/output error): the
// file cannot be read now, which says nothing about what it holds.
constexpr long adErrCannotRead = 3051;

// The system's error number of the first read of the file at path that
// fails, 0 when every byte of it reads. The engine words a read that the
// disk failed as a damaged file; this tells the two apart.
int failedRead(const std::string& path);
// A write by row found fewer of its rows than it was given, or the rows of
// a record set are no longer those its command gives: another program
// changed them since they were read. The number the Jet provider gives it.
constexpr long adErrRowsChanged = -2147217864;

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

// A cell of a record set as it is held, for code that reads many cells and
// turns them into numbers itself (a chart's values): no text and no Variant
// is built. text views the record set's own buffer (a String's text; for a
// cell of a date column, Date, the text as stored, which may not be a valid
// date) and is valid until the record set's rows change.
struct StoredCell {
  Variant::Type type = Variant::Type::Null;  // Null, Integer, Double, Date or String
  long long integer = 0;
  double real = 0;
  std::string_view text;
};

// Rows of one query, held compactly: each cell is an 8-byte slot and a type
// tag, texts live in one shared buffer. Grids read cells without copying.
//
// Refresh fetches only the first rows; the others come when something
// reaches them (a cell, a move, MoveLast, a bookmark or position), so a grid
// that reads RecordCount and the cells it paints fetches just those rows.
// RecordCount is exact all along. Before anything writes through the
// connection (Execute, Update, Delete, a transaction), every
// record set still reading on it fetches the rest of its rows, so each one
// keeps the rows as they were at its Refresh. When fetching a later row
// fails, the access that needed it raises the engine's error (a run-time
// error, never a crash) and the rows fetched until then are the record set
// from then on.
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
  // Whether RecordCount is known without asking the engine again: every row
  // is read, or the rows were counted. The first RecordsFetched rows are
  // held: a view that must not wait for a count can show those first.
  bool RecordCountKnown() const;
  long RecordsFetched() const;
  // The current row as a position: 1-based, 0 before the first row,
  // RecordCount()+1 past the last. Setting it moves there.
  long AbsolutePosition() const;
  void setAbsolutePosition(long position);
  // A bookmark names the current row: a whole number, the row's 1-based
  // place in the rows as loaded (added rows get the next numbers); deleting
  // rows does not change the bookmarks of the others. Assigning one moves
  // back to its row.
  Variant Bookmark() const;
  void setBookmark(const Variant& bookmark);

  Field Fields(const std::string& name);  // case-insensitive; error 3265 when unknown
  Field Fields(int index);
  int FieldCount() const;
  const std::string& FieldName(int index) const;
  int FieldIndex(const std::string& name) const;  // -1 when unknown

  // Starts a new row; assign Fields, then Update inserts it into the source
  // table or updatable view; the stored row (with the values the engine
  // computed) is appended to the record set and becomes current. Assigning
  // a field of an existing row and then calling Update writes that row.
  // Moving off a row with pending assignments writes them first, as ADO
  // does. A failed Update raises and drops the pending assignments.
  // CancelUpdate drops pending assignments.
  void AddNew();
  void Update();
  void CancelUpdate();
  bool EditMode() const;
  // Drops the rows and any that are still to be read, leaving an empty set
  // with no fields until the next Refresh. A window that is about to query
  // a list again closes it first, so its writes need not read the old
  // rows to the end.
  void Close();
  // Deletes the current row from the source and from the record set; the
  // current row then lies between its neighbours: MoveNext reaches the row
  // after it, MovePrevious the row before it. Until that move its fields
  // read as Null and writing them or taking its Bookmark raises 3021.
  void Delete(int affect = adAffectCurrent);

  // Writes to a long run of rows at once: one statement names the rows
  // through a temporary table of their identities, inside a transaction of
  // its own (a savepoint within the caller's), so the run is written whole
  // or not at all. Positions are 1-based, as AbsolutePosition counts them;
  // a pending edit is dropped.
  // DeleteRows deletes the rows at first..last from the source and from the
  // record set; the row after them becomes current (EOF when none).
  void DeleteRows(long first, long last);
  // UpdateRows writes values[i] into the field of the row at position
  // first + i; the record set then holds the values as given.
  void UpdateRows(const std::string& field, long first, const std::vector<Variant>& values);
  // Delete, Update of an existing row, DeleteRows and UpdateRows raise
  // adErrRowsChanged, writing nothing, when a row they were given is no
  // longer in the source.

  // Raises adErrRowsChanged when another program has committed to the
  // database since these rows were read (the rows a Close dropped count as
  // read when they were), or when they could not be read. A window that
  // writes what it shows checks this inside its transaction, in which no
  // other program writes until it ends; outside one it raises
  // adErrNoTransaction.
  void CheckUnchanged() const;

  // Cell access for grids and plain-data code (0-based row and column).
  // cellText is the display text: dates as "mm/dd/yyyy", Null as "".
  Variant cell(long row, int column) const;
  std::string cellText(long row, int column) const;
  // The same text without a copy, for code that reads many cells: a view
  // of the stored text where the cell shows it as stored, else of scratch,
  // which then holds the text formed. The view lasts until the record set
  // changes or scratch is used again.
  std::string_view cellText(long row, int column, std::string& scratch) const;
  // The kind of a cell without building a Variant: Null, Integer, Double,
  // Date or String.
  Variant::Type cellType(long row, int column) const;
  // A cell as it is held, without building a text or a Variant (see
  // StoredCell).
  StoredCell storedCell(long row, int column) const;

  // Whether AddNew, Update and Delete can write: the command was a SELECT
  // over one table or one updatable view (one that exposes "_rowid").
  bool Updatable() const;

  // Observers: onReset after the rows were rebuilt (Refresh) or changed
  // (insert, delete, update); onMove after every change of the current row
  // (moves, and also after Refresh, AddNew, an insert and a delete).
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
  // stands on its first row (BOF and EOF when there is none). Pending
  // assignments are dropped. When the command fails, the error is raised and
  // the record set is left empty, with no fields. A refresh with the text
  // and values of the last one, while nothing has written to the file since,
  // keeps the rows it has (the command would give them again) and does the
  // rest as above; a command that writes, or whose rows depend on the time
  // or chance, runs every time.
  void Refresh();
  ado::Recordset& Recordset();

  // Transactions on the connection this control shares with every control
  // of the same connection text.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();

  // Runs a statement that returns no rows; gives the number of rows changed.
  long Execute(const std::string& sql, const std::vector<Variant>& parameters = {});
  // Runs a write meant for exactly `rows` rows, ones the caller read: when
  // it changes another number (the statement's own count; what a view's
  // triggers write does not count), the rows were changed since they were
  // read, nothing of the write stays and adErrRowsChanged is raised.
  void ExecuteExpecting(long rows, const std::string& sql, const std::vector<Variant>& parameters = {});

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

// Opens (or returns the open) connection for a database file, which must
// exist (database::ensureDatabase creates it). Tests and the start-up use it
// to reach the engine directly: Connection::execute takes SQLite's own SQL,
// not the Jet dialect.
std::shared_ptr<Connection> openConnection(const std::string& path);
// Forgets cached connections (the next openConnection reopens the file).
// Record sets still reading on them fetch their remaining rows first, so no
// statement is left reading the file.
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
};

// Holds back the writes to a database file while a copy of it is taken:
// from holdWrites until releaseWrites, a write through any connection of
// the program to that file (a statement, a record set's Update or Delete,
// a transaction) waits instead of running, and then runs as it would have.
// Reads go on meanwhile. Holds on one file add up.
void holdWrites(const std::string& path);
void releaseWrites(const std::string& path);
// Runs on the waiting thread with true before a write starts to wait and
// with false when it goes on (the window layer shows the hourglass in
// between). Returns the observer it replaced.
using WriteWaitObserver = std::function<void(bool waiting)>;
WriteWaitObserver setWriteWaitObserver(WriteWaitObserver observer);
// The writes waiting now, on any file.
int writesWaiting();

}  // namespace ado
