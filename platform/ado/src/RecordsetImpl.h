#pragma once
// Inside of a record set: the rows of one query in compact columns-by-row
// storage, the current-row state of the ADO cursor, and what is needed to
// write rows back to the single table or view the query reads.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "ado/Adodc.h"

namespace ado {

struct Recordset::Impl final : detail::PartialRead {
  Impl() = default;
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Kind of a stored cell. A date column keeps its stored text and turns it
  // into a date when read, so loading costs no more than for a text.
  enum Tag : uint8_t { Null = 0, Integer, Double, Text, DateText };

  struct Column {
    std::string name;
    bool isDate = false;
    std::string originName;   // column of the table the value comes from
    std::string originTable;
    int target = -2;          // source column written by this field: -2 not looked up, -1 none
  };

  enum class Mode { None, Edit, Add };

  // Rows as fetched: cell (physical row p, column c) at p * width + c. Texts
  // live in one buffer; their slot holds offset << 32 | length.
  std::vector<Column> columns;
  size_t width = 0;
  std::vector<uint64_t> slots;
  std::vector<uint8_t> tags;
  std::string text;
  std::vector<int64_t> ids;      // row identity in the source, per physical row
  std::vector<uint32_t> order;   // visible rows: physical indexes, ascending
  static constexpr uint32_t kNotRead = 0xFFFFFFFFu;

  // Cursor: pos in [-1, order.size()]; -1 is BOF, order.size() is EOF.
  // onDeleted: the row at pos was deleted; pos now names the row after it.
  long pos = -1;
  bool onDeleted = false;
  Mode mode = Mode::None;
  long posBeforeAdd = -1;
  bool deletedBeforeAdd = false;
  std::vector<std::pair<int, Variant>> pending;

  // Where the rows come from, for writing back.
  std::shared_ptr<detail::SqliteConnection> conn;

  // The file's data version as the rows were read (taken before the query
  // ran, so that a commit of another program while it ran counts as one
  // after it), on that connection. Close keeps it: the rows a window
  // showed were read then, whether or not it still holds them. -1: unknown
  // (never read, or the last read failed).
  int64_t versionRead = -1;
  std::weak_ptr<detail::SqliteConnection> versionConnection;

  // The query's statement while rows remain to be fetched. Until it is
  // done the rows are exactly the ones fetched, in order (writes finish the
  // fetch first), so order[i] == i and pos stays on a fetched row.
  std::unique_ptr<detail::Statement> statement;
  std::string countSql;                  // counts the query's rows, while the statement is open
  std::vector<Variant> countParameters;
  long knownTotal = -1;                  // counted rows, -1 not counted yet

  // What the rows were read with. A refresh with the same text and values
  // while the file holds what it held then keeps them: the query would give
  // the same rows again.
  struct Source {
    std::string sql;
    std::vector<Variant> parameters;
    uint64_t writes = 0;
    int64_t dataVersion = -1;
  };
  std::optional<Source> readFrom;

  // The last rows, read from the end by the query turned around, so that
  // reaching them (the end of a grid, a position or bookmark near the end)
  // does not read every row before them. MoveLast still reads every row:
  // after it no statement is left reading the file. Once that starts, order has a place for every counted
  // row; the places between the rows read from the start (front) and those
  // read from the end (from back on) hold kNotRead until a read gets there.
  // When the two meet, the statements close and the rows are stored in
  // their places again, so afterwards all is as if read from the start.
  // While both read, a row's place is its position (nothing can be deleted
  // before the reading ends).
  std::string backwardSql;               // empty: the query cannot be turned around
  std::vector<Variant> readParameters;
  std::unique_ptr<detail::Statement> backward;
  long front = 0;                        // rows read from the start
  long back = -1;                        // first row read from the end; -1 none

  bool updatable = false;
  bool sourceIsView = false;
  std::string source;          // table or view name as the schema spells it
  std::string refetchHead;     // "SELECT <list>, <identity> AS __ado_rowid FROM <source>"
  std::string identity;        // qualified identity column for the refetch
  std::vector<Variant> listParameters;  // values of "?" marks in the select list
  bool sourceColumnsLoaded = false;
  std::vector<std::pair<std::string, bool>> sourceColumns;  // name, writable

  struct ListenerEntry {
    int token;
    bool reset;
    Listener fn;
  };
  std::vector<ListenerEntry> listeners;
  int nextToken = 1;

  // Runs sql (SQLite text) on conn and replaces the rows, or keeps them when
  // they are what it would give (readFrom).
  void load(const std::shared_ptr<detail::SqliteConnection>& c, const std::string& sql,
            const std::vector<Variant>& parameters);
  void clear();

  // Rows held, and once rows are read from the end the places between too;
  // total() counts the ones not fetched yet as well.
  long count() const { return static_cast<long>(order.size()); }
  bool held(long row) const { return row >= 0 && row < count() && order[static_cast<size_t>(row)] != kNotRead; }
  long total();
  bool rowsAreSorted() const;
  // Fetches until row is held or the rows run out; true when it is held.
  // A row nearer the end than the rows read so far is read from the end.
  bool reach(long row);
  void fetchAll();
  void finishReading() override;
  bool hasCurrent() const { return mode != Mode::Add && !onDeleted && pos >= 0 && pos < count(); }
  void requireCurrent() const;
  uint32_t physical(long row, int column);

  Variant cellValue(uint32_t phys, int column) const;
  std::string cellText(uint32_t phys, int column) const;
  // The same text, viewed in the stored text where it is shown as stored,
  // else formed in scratch.
  std::string_view cellText(uint32_t phys, int column, std::string& scratch) const;
  // A cell as held: its kind and its number, or a view of its stored text.
  // Inline: the statistics and the chart call it for every row of a zone.
  StoredCell stored(uint32_t phys, int column) const {
    const size_t at = static_cast<size_t>(phys) * width + static_cast<size_t>(column);
    const uint64_t slot = slots[at];
    StoredCell cell;
    switch (tags[at]) {
      case Integer:
        cell.type = Variant::Type::Integer;
        std::memcpy(&cell.integer, &slot, sizeof cell.integer);
        break;
      case Double:
        cell.type = Variant::Type::Double;
        std::memcpy(&cell.real, &slot, sizeof cell.real);
        break;
      case Text:
      case DateText:
        cell.type = tags[at] == Text ? Variant::Type::String : Variant::Type::Date;
        cell.text = std::string_view(text.data() + (slot >> 32), slot & 0xFFFFFFFFu);
        break;
      default:
        break;
    }
    return cell;
  }
  Variant currentValue(int column) const;
  void assign(int column, const Variant& v);
  int columnIndex(const std::string& name) const;

  void commitPending();  // Update when an edit is pending (moves do it, as ADO does)
  void update();
  void cancel();
  void remove();
  void removeRows(long first, long last);
  void updateRows(int column, long first, const std::vector<Variant>& values);
  void checkUnchanged() const;

  void fire(bool reset);

 private:
  // Fetches the columns of a prepared statement into the storage.
  void setColumns(sqlite3_stmt* st, int idColumn);
  void fetch(size_t rows);
  void fetchBackward(size_t rows);
  void closeStatement();
  bool sameSource(const std::shared_ptr<detail::SqliteConnection>& c, const std::string& sql,
                  const std::vector<Variant>& parameters);
  // Back on the first row of the rows held, as after a load.
  void restart();

  // Stores the rows read both ways in their places, leaving out places no
  // read reached (fewer rows came than were counted).
  void settle();
  std::vector<int> visibleSources;  // statement column of each visible column
  int idColumn = -1;
  // Stores the statement's value of visible column `column` in cell `at`
  // (given apart: finding it from `at` would divide for every cell).
  void storeCell(size_t at, size_t column, sqlite3_stmt* st);
  uint32_t appendRow(sqlite3_stmt* st);
  void overwriteRow(uint32_t phys, sqlite3_stmt* st);
  bool refetch(int64_t id, uint32_t* phys, bool append);
  // Checks that the record set can write and that first..last are rows of
  // it, once every row is fetched.
  void prepareBatch(long first, long last);
  // Runs sql once over the rows first..last (positions), in a transaction
  // of its own: the rows' identities, with values[i] for the row at first +
  // i when given, are first put in the temporary table temp.ado_run (id,
  // value), which sql reads. Raises adErrRowsChanged when sql reaches fewer
  // rows than it was given.
  void writeRun(const std::string& sql, long first, long last, const std::vector<Variant>* values);
  // Rows that the last write through the source changed: for a table the
  // statement's own count; for a view, whose triggers do the writing, the
  // connection's count since totalBefore.
  int64_t rowsWritten(int64_t totalBefore) const;
  void storeValue(size_t at, const Variant& v);
  void loadSourceColumns();
  int writeTarget(int column);
  std::string identityName() const { return sourceIsView ? "\"_rowid\"" : "rowid"; }
};

}  // namespace ado
