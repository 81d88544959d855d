/*
 * Implements the record set over the SQLite engine. load prepares a query, reads its rows in
 * chunks into flat per-cell storage, and leaves the statement registered with the connection as a
 * partial read; the connection finishes it before any write. Cells live in slots and tags, indexed
 * by physical row times width, with texts and blobs appended to one buffer. order maps each
 * position to its physical row, ids holds each row's identity, and front and back mark how far
 * rows were read from the start and from the end. Edits collect in pending until update writes
 * them by identity and reads the row back; batch writes go through a temporary table in one
 * transaction.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "JetSql.h"
#include "RecordsetImpl.h"
#include "com/Err.h"
#include "strings/PlatformTexts.h"

namespace ado {
namespace {

using strings::PlatformText;

[[noreturn]] void noCurrentRecord() {
  com::raise(com::err::NoCurrentRecord, strings::platformText(PlatformText::NoCurrentRecord));
}

[[noreturn]] void notUpdatable(const std::string& what) { com::raise(adErrNotUpdatable, what); }

[[noreturn]] void rowsChanged(const std::string& what) { com::raise(adErrRowsChanged, what); }


// Only a declared type of exactly DATE or DATETIME, in any case, marks a date column; an
// expression column has no declared type and reads as plain text.
bool isDateType(const char* decl) {
  if (!decl) return false;
  return jet::equalsNoCase(decl, "DATE") || jet::equalsNoCase(decl, "DATETIME");
}

// Returns the value of n ASCII digits at p, or -1 as soon as one is not a digit; the caller makes
// sure the n bytes exist.
int digits(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// "yyyy-mm-dd", optionally followed by " hh:mm" or " hh:mm:ss".
bool parseStoredDate(std::string_view s, com::DateValue& out) {
  // The length check comes first so that every fixed offset read below lies inside s.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
  const int y = digits(s.data(), 4), m = digits(s.data() + 5, 2), d = digits(s.data() + 8, 2);
  if (y < 0 || m < 0 || d < 0 || !com::isValidCalendarDate(y, m, d)) return false;
  int hh = 0, mm = 0, ss = 0;
  if (s.size() > 10) {
    // Only lengths 16 (with minutes) and 19 (with seconds) are accepted, with a space or 'T'
    // before the time: "2004-03-05T14:30" gives 14:30:00, while "2004-03-05 14" is refused.
    if ((s.size() != 16 && s.size() != 19) || (s[10] != ' ' && s[10] != 'T') || s[13] != ':') return false;
    hh = digits(s.data() + 11, 2);
    mm = digits(s.data() + 14, 2);
    if (s.size() == 19) {
      if (s[16] != ':') return false;
      ss = digits(s.data() + 17, 2);
    }
    // digits gives -1 for a non-digit, so these checks catch bad characters and out-of-range times
    // alike.
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return false;
  }
  out = com::makeDate(y, m, d, hh, mm, ss);
  return true;
}

// Rows a Refresh fetches at once, and each later fetch at least: enough for
// a screenful of a grid, so a refresh costs about the same on any size.
constexpr size_t kFetchChunk = 256;

}  // namespace

// ---------------------------------------------------------------- loading

Recordset::Impl::~Impl() {
  // With back at -1, closeStatement skips settle, which would otherwise compact rows that are
  // about to go anyway.
  back = -1;  // the rows go: nothing to put in place
  closeStatement();
}

// Unregisters from the connection only when a statement was still open, since only then is it on
// the list. Rows being read from both ends are settled first. The count and backward texts go with
// the statement, so a later total() gives the rows held.
void Recordset::Impl::closeStatement() {
  if (statement) {
    statement.reset();
    if (conn) conn->removePartialRead(this);
  }
  backward.reset();
  if (back >= 0) settle();
  backwardSql.clear();
  readParameters.clear();
  countSql.clear();
  countParameters.clear();
  knownTotal = -1;
}

// Moves the rows into their positions and drops the kNotRead gaps left when fewer rows came than
// were counted; afterwards each physical index equals its position. Texts stay where they are in
// the buffer, since the slots keep their offsets. The current position moves down by the gaps
// before it: order [5, gap, gap, 2] with pos 3 keeps rows 5 and 2, and pos becomes 1.
void Recordset::Impl::settle() {
  std::vector<uint64_t> placedSlots;
  std::vector<uint8_t> placedTags;
  std::vector<int64_t> placedIds;
  placedSlots.reserve(order.size() * width);
  placedTags.reserve(order.size() * width);
  placedIds.reserve(order.size());
  long newPos = pos;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t phys = order[i];
    if (phys == kNotRead) {
      if (static_cast<long>(i) < pos) --newPos;
      continue;
    }
    const size_t base = static_cast<size_t>(phys) * width;
    placedSlots.insert(placedSlots.end(), slots.begin() + static_cast<long>(base), slots.begin() + static_cast<long>(base + width));
    placedTags.insert(placedTags.end(), tags.begin() + static_cast<long>(base), tags.begin() + static_cast<long>(base + width));
    placedIds.push_back(ids[phys]);
  }
  slots.swap(placedSlots);
  tags.swap(placedTags);
  ids.swap(placedIds);
  order.resize(ids.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  pos = std::min(newPos, count());
  front = count();
  back = -1;
}

// Reads up to rows more rows from the start. While rows are also read from the end, it fills the
// gap at front and stops where the two reads meet; reaching the end of the statement, or meeting,
// closes it.
void Recordset::Impl::fetch(size_t rows) {
  if (!statement) return;
  // Once the number of rows is known, their room is taken at once: growing
  // by doubling copies the rows read so far again and again, a large part
  // of reading a million rows. The text takes as much a row as the rows
  // read so far, and an eighth more.
  if (knownTotal > 0 && ids.capacity() < static_cast<size_t>(knownTotal)) {
    const size_t total = static_cast<size_t>(knownTotal);
    slots.reserve(total * width);
    tags.reserve(total * width);
    ids.reserve(total);
    order.reserve(total);
    // Example: 256 rows holding 25,600 text bytes with a total of 10,000 reserve 100 × 10,000 / 8
    // × 9 = 1,125,000 bytes.
    if (!ids.empty()) text.reserve(text.size() / ids.size() * total / 8 * 9);
  }
  try {
    for (size_t i = 0; i < rows; ++i) {
      if ((back >= 0 && front >= back) || !statement->step()) {
        closeStatement();
        return;
      }
      const uint32_t phys = appendRow(statement->get());
      if (back >= 0)
        order[static_cast<size_t>(front)] = phys;
      else
        order.push_back(phys);
      ++front;
    }
    if (back >= 0 && front >= back) closeStatement();
  } catch (...) {
    // The statement cannot go on: the rows fetched so far are the result,
    // and the next refresh queries again.
    closeStatement();
    // Forgetting readFrom keeps the next load of the same text from reusing this cut-short result.
    readFrom.reset();
    throw;
  }
}

// Reads up to rows more rows from the end, each into the slot just before back. On the first call
// total() fixes the length; it may instead read every row, which closes the statement and ends the
// call. The order is then padded with kNotRead up to the counted rows, and the backward statement,
// bound to the same parameters, starts from the last of them.
void Recordset::Impl::fetchBackward(size_t rows) {
  if (!statement || backwardSql.empty()) return;
  try {
    if (back < 0) {
      const long counted = total();
      if (!statement) return;  // not countable: every row is read now
      backward = std::make_unique<detail::Statement>(conn->db(), backwardSql);
      backward->bindAll(readParameters);
      // max keeps the rows already read from the start when the count came out smaller.
      order.resize(static_cast<size_t>(std::max(counted, front)), kNotRead);
      back = count();
    }
    // The loop also ends once the backward statement has been dropped.
    for (size_t i = 0; i < rows && back > front && backward; ++i) {
      if (!backward->step()) {
        // Fewer rows than counted: the read from the start does the rest.
        backward.reset();
        backwardSql.clear();
        break;
      }
      const uint32_t phys = appendRow(backward->get());
      order[static_cast<size_t>(--back)] = phys;
    }
    // Once the two reads meet, every row is held, and closeStatement settles them into place.
    if (back <= front) closeStatement();
  } catch (...) {
    closeStatement();
    throw;
  }
}

// Fetches until row is held or the statement ends, then tells whether row is held. Example with
// 256 rows read and 10,000 counted: row 9,990 lies 10 from the end and 9,734 past the rows read,
// so 256 rows are read from the end. Row 300 lies under a chunk past the rows read, so it is read
// forwards without counting.
bool Recordset::Impl::reach(long row) {
  if (row < 0) return false;
  if (back >= 0 && row >= count()) return false;  // past the last row, which is held
  while (statement && !held(row)) {
    // From the end when the row lies nearer to it than to the rows read.
    long end = back;
    // The end is counted only for a row at least a chunk past the rows read; total() may read
    // everything instead, hence the statement check that follows.
    if (end < 0 && !backwardSql.empty() && row - front >= static_cast<long>(kFetchChunk)) end = total();
    if (statement && !backwardSql.empty() && end > row && end - row < row - front)
      fetchBackward(std::max(kFetchChunk, static_cast<size_t>(end - row)));
    else
      fetch(std::max(kFetchChunk, static_cast<size_t>(row - front) + 1));
  }
  return held(row);
}

// Each chunk is at least as large as the rows so far, so the chunks double as the result grows.
void Recordset::Impl::fetchAll() {
  while (statement) fetch(std::max(kFetchChunk, order.size()));
}

// Called by the connection before a write; it leaves the statement closed and this record set off
// the connection's list.
void Recordset::Impl::finishReading() { fetchAll(); }

bool Recordset::Impl::rowsAreSorted() const {
  // The engine sorts the whole result before it gives the first row when
  // the plan sorts for the statement's own ORDER BY (not for a part of it,
  // which it sorts in blocks as it goes).
  if (sqlite3_stmt_status(statement->get(), SQLITE_STMTSTATUS_SORT, 0) == 0) return false;
  try {
    detail::Statement plan(conn->db(), std::string("EXPLAIN QUERY PLAN ") + sqlite3_sql(statement->get()));
    while (plan.step()) {
      const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
      // Column 1 of an EXPLAIN QUERY PLAN row is its parent, so 0 picks a top-level step; an error
      // while asking just leaves the answer false.
      if (sqlite3_column_int(plan.get(), 1) == 0 && detail && std::strcmp(detail, "USE TEMP B-TREE FOR ORDER BY") == 0)
        return true;
    }
  } catch (const com::RuntimeError&) {
  }
  return false;
}

// While the statement is open, the total is counted once with countSql and cached in knownTotal.
// All rows are read instead when they are already sorted or the count fails. The result is never
// less than the rows held.
long Recordset::Impl::total() {
  if (!statement) return count();
  if (knownTotal < 0) {
    // A sorted result is whole already: reading the rest of it costs less
    // than running the query again to count it.
    if (rowsAreSorted()) {
      fetchAll();
      return count();
    }
    // Counted while the statement is open, so both see the same rows.
    long counted = -1;
    try {
      detail::Statement st(conn->db(), countSql);
      st.bindAll(countParameters);
      if (st.step()) counted = static_cast<long>(sqlite3_column_int64(st.get(), 0));
    } catch (const com::RuntimeError&) {
    }
    if (counted < 0) {
      fetchAll();  // not countable apart: fetch them
      return count();
    }
    knownTotal = counted;
  }
  return std::max(knownTotal, count());
}

void Recordset::Impl::clear() {
  // Set before closeStatement so the rows are not settled just to be cleared.
  back = -1;  // nothing to put in place: every row goes
  closeStatement();
  readFrom.reset();
  front = 0;
  columns.clear();
  width = 0;
  slots.clear();
  tags.clear();
  text.clear();
  ids.clear();
  order.clear();
  pos = -1;
  onDeleted = false;
  mode = Mode::None;
  pending.clear();
  updatable = false;
  sourceIsView = false;
  source.clear();
  refetchHead.clear();
  identity.clear();
  listParameters.clear();
  sourceColumnsLoaded = false;
  sourceColumns.clear();
  visibleSources.clear();
  idColumn = -1;
}

// Listeners hear of the emptied record set as a reset and then as a move.
void Recordset::Close() {
  d_->clear();
  d_->fire(true);
  d_->fire(false);
}

// idCol, when not -1, is the statement column carrying the row identity; it is left out of the
// fields, and so is a view's _rowid column. visibleSources maps each field to its statement
// column, so the two differ once a column before it was skipped.
void Recordset::Impl::setColumns(sqlite3_stmt* st, int idCol) {
  idColumn = idCol;
  columns.clear();
  visibleSources.clear();
  const int n = sqlite3_column_count(st);
  for (int i = 0; i < n; ++i) {
    if (i == idCol) continue;
    const char* name = sqlite3_column_name(st, i);
    // The view's own row identity is not a field of the rows it lists.
    if (sourceIsView && name && jet::equalsNoCase(name, "_rowid")) continue;
    Column c;
    c.name = name ? name : "";
    c.isDate = isDateType(sqlite3_column_decltype(st, i));
    if (const char* o = sqlite3_column_origin_name(st, i)) c.originName = o;
    if (const char* t = sqlite3_column_table_name(st, i)) c.originTable = t;
    columns.push_back(std::move(c));
    visibleSources.push_back(i);
  }
  width = columns.size();
}

// Stores one cell, at slot index at, from field column of the statement's current row. Integers
// and doubles are bit-copied into the slot. Texts and blobs are appended to the text buffer, and
// the slot packs the offset in its high 32 bits and the length in its low 32: "abc" stored at
// offset 100 gives (100 << 32) | 3.
void Recordset::Impl::storeCell(size_t at, size_t column, sqlite3_stmt* st) {
  const int sc = visibleSources[column];
  // Read through the column's value: one call into the engine per cell
  // instead of one per fact about it. The connection serves one thread.
  sqlite3_value* value = sqlite3_column_value(st, sc);
  const int type = sqlite3_value_type(value);
  switch (type) {
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_value_int64(value);
      std::memcpy(&slots[at], &v, sizeof v);
      tags[at] = Integer;
      return;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_value_double(value);
      std::memcpy(&slots[at], &v, sizeof v);
      tags[at] = Double;
      return;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // The text or blob pointer is taken before the byte count, the order in which the count
      // matches the form just read.
      const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
      const size_t len = static_cast<size_t>(sqlite3_value_bytes(value));
      const size_t offset = text.size();
      // Every offset must fit in 32 bits; the check fails once offset plus len would pass
      // 0xFFFFFFFF, and it is written so that the sum itself cannot overflow.
      if (offset > 0xFFFFFFFFu - len) com::raise(com::err::DatabaseError, strings::platformText(PlatformText::ResultTooLarge));
      if (len) text.append(static_cast<const char*>(p), len);
      slots[at] = (static_cast<uint64_t>(offset) << 32) | static_cast<uint64_t>(len);
      // Text from a date column is tagged DateText and parsed only when read.
      tags[at] = columns[column].isDate ? DateText : Text;
      return;
    }
    default:
      // NULL, or any other type, is stored as a zero slot tagged Null.
      slots[at] = 0;
      tags[at] = Null;
  }
}

// Appends the row at the next physical index, its cells right after the previous row's, and
// returns that index. Indices stay below 0xFFFFFFFF so that they fit order's 32-bit entries.
// Without an identity column the row gets id 0.
uint32_t Recordset::Impl::appendRow(sqlite3_stmt* st) {
  const size_t phys = ids.size();
  if (phys >= 0xFFFFFFFFu) com::raise(com::err::DatabaseError, strings::platformText(PlatformText::ResultTooManyRows));
  const size_t base = phys * width;
  slots.resize(base + width);
  tags.resize(base + width);
  for (size_t c = 0; c < width; ++c) storeCell(base + c, c, st);
  ids.push_back(idColumn >= 0 ? sqlite3_column_int64(st, idColumn) : 0);
  return static_cast<uint32_t>(phys);
}

// Rewrites a stored row's cells in place; its texts are appended anew, and the old bytes stay in
// the buffer.
void Recordset::Impl::overwriteRow(uint32_t phys, sqlite3_stmt* st) {
  const size_t base = static_cast<size_t>(phys) * width;
  for (size_t c = 0; c < width; ++c) storeCell(base + c, c, st);
}

// The rows held still stand for this query only when the same text and parameters run on the same
// connection, this connection has not written since, and no other connection has committed since.
// readFrom is kept only with a known version, so a dataVersion of -1 now never matches.
bool Recordset::Impl::sameSource(const std::shared_ptr<detail::SqliteConnection>& c, const std::string& sql,
                                 const std::vector<Variant>& parameters) {
  return readFrom && c == conn && readFrom->writes == c->writes() && readFrom->sql == sql &&
         readFrom->parameters == parameters && readFrom->dataVersion == c->dataVersion();
}

// Reuses the held rows as a fresh result: pending edits are dropped, and the first row becomes
// current, or none when there are no rows.
void Recordset::Impl::restart() {
  mode = Mode::None;
  pending.clear();
  onDeleted = false;
  pos = count() ? 0 : -1;
  fire(true);
  fire(false);
}

void Recordset::Impl::load(const std::shared_ptr<detail::SqliteConnection>& c, const std::string& sql,
                           const std::vector<Variant>& parameters) {
  // The windows refresh twice in a row, and a statistics button refreshes
  // the zone's rows on every click: on an unchanged file that is the same
  // rows again, so they are kept (with the statement that still reads the
  // rest, and the count) rather than read and counted anew.
  if (sameSource(c, sql, parameters)) {
    restart();
    return;
  }
  clear();
  conn = c;
  // versionRead stays -1 until the query succeeds, so after a failed load CheckUnchanged raises.
  versionRead = -1;
  versionConnection = c;
  // Before the query runs: a commit of another program while it runs then
  // shows as one after the rows were read, never the other way round.
  const int64_t versionBefore = c->dataVersion();
  sqlite3* db = conn->db();
  try {
    // sql must already be SQLite text, since analyseSelect lexes it without the Jet forms.
    const jet::SelectShape shape = jet::analyseSelect(sql);
    std::unique_ptr<detail::Statement> st;
    std::string tail;
    if (shape.simple) {
      // Is the source a table with rowids, or a view that exposes "_rowid"?
      detail::Statement lookup(db,
                               "SELECT type, name, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE "
                               "AND type IN ('table', 'view')");
      lookup.bind(1, Variant(shape.source));
      // An unknown source leaves updatable false, and the text runs as written; otherwise source
      // takes the name as the schema spells it, since the lookup ignores case.
      if (lookup.step()) {
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 0));
        const char* realName = reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 1));
        std::string ddl = sqlite3_column_text(lookup.get(), 2) ? reinterpret_cast<const char*>(sqlite3_column_text(lookup.get(), 2)) : "";
        for (auto& ch : ddl) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        source = realName ? realName : shape.source;
        if (type == "table") {
          // A WITHOUT ROWID table has no rowid to find its rows by, so it stays read only; the DDL
          // was upper-cased for this search.
          updatable = ddl.find("WITHOUT ROWID") == std::string::npos;
          identity = jet::quoteName(shape.qualifier) + ".rowid";
        } else {
          sourceIsView = true;
          // A view is updatable only when it lists a _rowid column, which then serves as its row
          // identity.
          detail::Statement info(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = '_rowid' COLLATE NOCASE");
          info.bind(1, Variant(source));
          updatable = info.step();
          identity = jet::quoteName(shape.qualifier) + ".\"_rowid\"";
        }
      }
    }
    std::string backwards;
    if (updatable) {
      const std::string head = sql.substr(0, shape.fromPos);
      // The identity goes in as the last select-list column, just before FROM: "SELECT a FROM t
      // WHERE b = ?" becomes "SELECT a , "t".rowid AS __ado_rowid FROM t WHERE b = ?". setColumns
      // then takes the last column as the id.
      const std::string withId = head + ", " + identity + " AS __ado_rowid " + sql.substr(shape.fromPos);
      // Sorted rows can be read from either end: the record set then
      // reaches its last rows without reading all before them.
      const jet::BothWays ways = jet::bothWays(withId, "__ado_rowid");
      if (!ways.forward.empty()) {
        try {
          // If the engine rejects the forward text, it is dropped quietly, and withId is read
          // without reading from the end.
          st = std::make_unique<detail::Statement>(db, ways.forward, &tail);
          backwards = ways.backward;
        } catch (const com::RuntimeError&) {
        }
      }
      if (!st) {
        try {
          st = std::make_unique<detail::Statement>(db, withId, &tail);
        } catch (const com::RuntimeError&) {
          updatable = false;  // read it as it stands; its own error, if any, follows
        }
      }
      if (updatable) {
        // refetchHead is the select list with the identity, plus FROM source and alias, with no
        // WHERE, so refetch finds one row by its identity whatever the filter. Only the parameters
        // in the select list go with it, taken as the first ones in order.
        refetchHead = head + ", " + identity + " AS __ado_rowid " + sql.substr(shape.fromPos, shape.fromEnd - shape.fromPos);
        const size_t n = std::min(parameters.size(), static_cast<size_t>(shape.selectListParameters));
        listParameters.assign(parameters.begin(), parameters.begin() + static_cast<long>(n));
      }
    }
    if (!st) st = std::make_unique<detail::Statement>(db, sql, &tail);
    // Only blanks and ';' may follow the first statement.
    if (tail.find_first_not_of(" \t\r\n;") != std::string::npos)
      com::raise(com::err::DatabaseError, strings::platformText(PlatformText::TextAfterStatement));
    if (st->empty()) com::raise(com::err::DatabaseError, strings::platformText(PlatformText::EmptyCommand));
    st->bindAll(parameters);
    setColumns(st->get(), updatable ? sqlite3_column_count(st->get()) - 1 : -1);
    // A statement that writes must wait for held writes and finish other partial reads before its
    // first step. It is added to the list only afterwards, so it is not made to finish itself.
    const bool writes = !sqlite3_stmt_readonly(st->get());
    if (writes) conn->beforeWrite();
    statement = std::move(st);
    conn->addPartialRead(this);
    if (writes) {
      fetchAll();  // a command that changes rows runs to its end at once
    } else {
      fetch(kFetchChunk);
      if (statement) {
        // The count runs on the first statement only, and on the caller's text rather than the one
        // with the identity, so that it counts the same rows. A statement that ended within its
        // first chunk needs no count.
        countSql = jet::countQuery(std::string_view(sql).substr(0, sql.size() - tail.size()));
        countParameters = parameters;
        backwardSql = backwards;
        if (!backwardSql.empty()) readParameters = parameters;
      }
      // Only rows that a command reads can be kept for the next refresh:
      // one that writes runs again every time.
      if (jet::sameRowsOnSameData(sql) && versionBefore >= 0)
        readFrom = Source{sql, parameters, conn->writes(), versionBefore};
    }
    // versionRead and the kept readFrom both use the version taken before the query, so a commit
    // while it ran forces a new read next time.
    versionRead = versionBefore;
    pos = count() ? 0 : -1;
  } catch (...) {
    // A failed command leaves an empty record set, never a half-built one.
    auto keep = conn;
    clear();
    conn = keep;
    // Listener errors are swallowed here so that the query's own error is the one rethrown.
    try {
      fire(true);
      fire(false);
    } catch (...) {
    }
    throw;
  }
  fire(true);
  fire(false);
}

// ---------------------------------------------------------------- cells

uint32_t Recordset::Impl::physical(long row, int column) {
  // Reads forwards or from the end as needed; a row past the last one, or a bad column, raises
  // SubscriptOutOfRange.
  if (!held(row)) reach(row);
  if (!held(row) || column < 0 || static_cast<size_t>(column) >= width)
    com::raise(com::err::SubscriptOutOfRange);
  return order[static_cast<size_t>(row)];
}

// Decodes a stored cell: integers and doubles from the slot's bits, texts from the buffer by
// offset and length. A DateText that is no valid stored date, such as "2004-13-01", comes back as
// the text itself.
Variant Recordset::Impl::cellValue(uint32_t phys, int column) const {
  const size_t at = static_cast<size_t>(phys) * width + static_cast<size_t>(column);
  const uint64_t slot = slots[at];
  switch (tags[at]) {
    case Integer: {
      int64_t v;
      std::memcpy(&v, &slot, sizeof v);
      return Variant(static_cast<long long>(v));
    }
    case Double: {
      double v;
      std::memcpy(&v, &slot, sizeof v);
      return Variant(v);
    }
    case Text:
      return Variant(text.substr(slot >> 32, slot & 0xFFFFFFFFu));
    case DateText: {
      const std::string_view s(text.data() + (slot >> 32), slot & 0xFFFFFFFFu);
      com::DateValue d;
      if (parseStoredDate(s, d)) return Variant(d);
      return Variant(std::string(s));
    }
    default:
      return Variant::null();
  }
}

// Returns the text shown for a cell. It points into the stored cell's text or into scratch, so it
// stays valid only while neither changes. A plain stored date takes a fast path: "2004-03-05"
// becomes "03/05/2004". Other dates go through com::dateText, and Null gives an empty view.
std::string_view Recordset::Impl::cellText(uint32_t phys, int column, std::string& scratch) const {
  const StoredCell cell = stored(phys, column);
  switch (cell.type) {
    case Variant::Type::String:
      return cell.text;
    case Variant::Type::Date: {
      const std::string_view s = cell.text;
      if (s.size() == 10 && s[4] == '-' && s[7] == '-' && digits(s.data(), 4) >= 0 && digits(s.data() + 5, 2) >= 0 &&
          digits(s.data() + 8, 2) >= 0) {
        // The ten characters start as '/' so that positions 2 and 5 keep it; the month goes to
        // 0-1, the day to 3-4 and the year to 6-9.
        scratch.assign(10, '/');
        scratch[0] = s[5], scratch[1] = s[6], scratch[3] = s[8], scratch[4] = s[9];
        std::memcpy(&scratch[6], s.data(), 4);
        return scratch;
      }
      com::DateValue d;
      if (parseStoredDate(s, d)) return scratch = com::dateText(d);
      return s;
    }
    case Variant::Type::Integer: {
      // 24 bytes hold any 64-bit integer with its sign.
      char number[24];
      const auto end = std::to_chars(number, number + sizeof number, cell.integer).ptr;
      return scratch.assign(number, end);
    }
    case Variant::Type::Double:
      return scratch = Variant(cell.real).toString();
    default:
      return {};
  }
}

std::string Recordset::Impl::cellText(uint32_t phys, int column) const {
  std::string scratch;
  const std::string_view shown = cellText(phys, column, scratch);
  // When the view points into scratch, scratch is returned as it is rather than copied again.
  if (shown.data() == scratch.data()) return scratch;
  return std::string(shown);
}

// Gives the first field whose name matches without regard to ASCII case, or -1 when none does.
int Recordset::Impl::columnIndex(const std::string& name) const {
  for (size_t i = 0; i < width; ++i)
    if (jet::equalsNoCase(columns[i].name, name)) return static_cast<int>(i);
  return -1;
}

void Recordset::Impl::requireCurrent() const {
  if (!hasCurrent()) noCurrentRecord();
}

// While editing or adding, pending values take precedence over stored ones, and a new row's
// unassigned fields read as Null.
Variant Recordset::Impl::currentValue(int column) const {
  if (column < 0 || static_cast<size_t>(column) >= width) com::raise(adErrItemNotFound, strings::platformText(PlatformText::FieldGone));
  if (mode != Mode::None) {
    for (const auto& [c, v] : pending)
      if (c == column) return v;
    if (mode == Mode::Add) return Variant::null();
  }
  // The deleted row reads as Null (a bound box shows it empty) until a move.
  if (onDeleted && pos >= 0 && pos <= count()) return Variant::null();
  requireCurrent();
  return cellValue(order[static_cast<size_t>(pos)], column);
}

// ---------------------------------------------------------------- writing

void Recordset::Impl::loadSourceColumns() {
  // Loaded once per result, since clear resets the flag.
  if (sourceColumnsLoaded) return;
  detail::Statement info(conn->db(), "SELECT name, hidden FROM pragma_table_xinfo(?1)");
  info.bind(1, Variant(source));
  sourceColumns.clear();
  while (info.step()) {
    const char* n = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    const std::string name = n ? n : "";
    // hidden 2 and 3 are generated columns, which nobody writes.
    const bool writable = sqlite3_column_int(info.get(), 1) == 0 && !(sourceIsView && jet::equalsNoCase(name, "_rowid"));
    // sourceColumns keeps the schema's column order, and a field's write target is an index into
    // it.
    sourceColumns.emplace_back(name, writable);
  }
  sourceColumnsLoaded = true;
}

// Finds the source column that field column writes and caches it in col.target: -2 means not
// looked up yet, -1 not writable, anything else an index into sourceColumns. Example: in "SELECT
// Nom AS N FROM t", field N comes from t.Nom, so Nom is tried before N.
int Recordset::Impl::writeTarget(int column) {
  Column& col = columns[static_cast<size_t>(column)];
  if (col.target != -2) return col.target;
  loadSourceColumns();
  std::vector<std::string> candidates;
  // A table's field is the column it was read from (an alias names it
  // otherwise); a view's field is the view column of the same name.
  if (!sourceIsView && !col.originName.empty() && jet::equalsNoCase(col.originTable, source))
    candidates.push_back(col.originName);
  candidates.push_back(col.name);
  if (sourceIsView && !col.originName.empty()) candidates.push_back(col.originName);
  col.target = -1;
  for (const auto& cand : candidates) {
    for (size_t i = 0; i < sourceColumns.size(); ++i) {
      if (jet::equalsNoCase(sourceColumns[i].first, cand)) {
        // The first name found decides, even when that column is not writable; later candidates
        // are not tried.
        col.target = sourceColumns[i].second ? static_cast<int>(i) : -1;
        if (col.target >= 0 && sourceIsView && !col.originTable.empty()) {
          // A view lists computed columns of its table as plain ones.
          detail::Statement gen(conn->db(), "SELECT hidden FROM pragma_table_xinfo(?1) WHERE name = ?2");
          gen.bind(1, Variant(col.originTable));
          gen.bind(2, Variant(col.originName));
          if (gen.step() && sqlite3_column_int(gen.get(), 0) >= 2) col.target = -1;
        }
        return col.target;
      }
    }
  }
  return col.target;
}

// The first assignment on a current row starts Edit mode. Assigning the same field again replaces
// its pending value, so pending keeps one entry per field, in the order first assigned.
void Recordset::Impl::assign(int column, const Variant& v) {
  if (column < 0 || static_cast<size_t>(column) >= width) com::raise(adErrItemNotFound, strings::platformText(PlatformText::FieldGone));
  if (!updatable)
    notUpdatable(strings::platformText(PlatformText::RecordsetNotUpdatable));
  if (writeTarget(column) < 0)
    notUpdatable(strings::platformText(PlatformText::FieldNotWritable, {columns[static_cast<size_t>(column)].name}));
  if (mode == Mode::None) {
    requireCurrent();
    mode = Mode::Edit;
  }
  for (auto& [c, old] : pending) {
    if (c == column) {
      old = v;
      return;
    }
  }
  pending.emplace_back(column, v);
}

// Reads one row again by its identity: the select-list parameters are bound first, then the id as
// the last mark. It fills a new physical row when append is set, else it overwrites *phys; it
// returns false when no row has that identity.
bool Recordset::Impl::refetch(int64_t id, uint32_t* phys, bool append) {
  detail::Statement st(conn->db(), refetchHead + " WHERE " + identity + " = ?");
  const int n = static_cast<int>(listParameters.size());
  for (int i = 0; i < n; ++i) st.bind(i + 1, listParameters[static_cast<size_t>(i)]);
  st.bind(n + 1, Variant(static_cast<long long>(id)));
  if (!st.step()) return false;
  if (append)
    *phys = appendRow(st.get());
  else
    overwriteRow(*phys, st.get());
  ids[*phys] = id;
  return true;
}

// Writes the pending values: an INSERT for a new row or an UPDATE by identity for an edited one,
// then reads the row back so that computed values and defaults show. Any failure cancels the edit
// before it propagates.
void Recordset::Impl::update() {
  if (mode == Mode::None) return;
  sqlite3* db = conn->db();
  try {
    // Before anything is prepared, held writes are waited for, and every open read, this record
    // set's included, finishes.
    conn->beforeWrite();
    if (mode == Mode::Add) {
      std::string names, marks;
      std::vector<Variant> values;
      for (const auto& [c, v] : pending) {
        if (!names.empty()) {
          names += ", ";
          marks += ", ";
        }
        names += jet::quoteName(sourceColumns[static_cast<size_t>(columns[static_cast<size_t>(c)].target)].first);
        marks += "?";
        values.push_back(v);
      }
      // With no values, the row takes its defaults.
      const std::string sql = "INSERT INTO " + jet::quoteName(source) +
                              (values.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")");
      detail::Statement st(db, sql);
      st.bindAll(values);
      conn->beginInsertCapture();
      try {
        st.runToEnd();
      } catch (...) {
        conn->endInsertCapture();
        throw;
      }
      const auto captured = conn->endInsertCapture();
      // For a view, the row is the first one its triggers inserted; the last inserted rowid
      // applies only to a table. An id of 0 counts as not found.
      const int64_t id = sourceIsView ? captured.value_or(0) : sqlite3_last_insert_rowid(db);
      uint32_t phys = 0;
      if (!(id && refetch(id, &phys, true))) {
        // Not found again: keep what was written, so the row still shows.
        phys = static_cast<uint32_t>(ids.size());
        // The fallback row holds each pending value as its text, a date in stored form; Null and
        // Empty values leave their cells Null.
        slots.resize((ids.size() + 1) * width);
        tags.resize((ids.size() + 1) * width, Null);
        ids.push_back(id);
        for (const auto& [c, v] : pending) {
          const size_t at = static_cast<size_t>(phys) * width + static_cast<size_t>(c);
          const std::string s = v.type() == Variant::Type::Date ? detail::storedDateText(*v.dateIf()) : v.toString();
          if (v.isNull() || v.isEmpty()) continue;
          slots[at] = (static_cast<uint64_t>(text.size()) << 32) | s.size();
          tags[at] = columns[static_cast<size_t>(c)].isDate ? DateText : Text;
          text += s;
        }
      }
      // The new row goes last in the order and becomes current.
      order.push_back(phys);
      pos = count() - 1;
      onDeleted = false;
    } else {
      std::string sets;
      std::vector<Variant> values;
      for (const auto& [c, v] : pending) {
        if (!sets.empty()) sets += ", ";
        sets += jet::quoteName(sourceColumns[static_cast<size_t>(columns[static_cast<size_t>(c)].target)].first) + " = ?";
        values.push_back(v);
      }
      uint32_t phys = order[static_cast<size_t>(pos)];
      values.emplace_back(static_cast<long long>(ids[phys]));
      detail::Statement st(db, "UPDATE " + jet::quoteName(source) + " SET " + sets + " WHERE " + identityName() + " = ?");
      st.bindAll(values);
      const int64_t before = sqlite3_total_changes64(db);
      st.runToEnd();
      // No row changed means the row is gone since it was read, which raises.
      if (rowsWritten(before) < 1) rowsChanged(strings::platformText(PlatformText::RowNotFoundForUpdate));
      // The row is read back into its own physical slot.
      if (!refetch(ids[phys], &phys, false))
        com::raise(com::err::DatabaseError, strings::platformText(PlatformText::RowDeletedSinceRead));
    }
  } catch (...) {
    // cancel puts back the position an addition started from; the pending values are lost.
    cancel();
    throw;
  }
  mode = Mode::None;
  pending.clear();
  fire(true);
  fire(false);
}

void Recordset::Impl::commitPending() {
  // A new row that got no value is dropped rather than stored empty.
  if (mode == Mode::Add && pending.empty())
    cancel();
  else if (mode != Mode::None)
    update();
}

// Only an addition moved the position, so only then are pos and onDeleted put back as AddNew found
// them.
void Recordset::Impl::cancel() {
  const bool wasAdd = mode == Mode::Add;
  if (wasAdd) {
    pos = posBeforeAdd;
    onDeleted = deletedBeforeAdd;
  }
  mode = Mode::None;
  pending.clear();
}

// Deletes the current row by its identity. An addition in progress is only cancelled, and an edit
// is dropped before the deletion. The row stays in storage but leaves the order, and pos then
// names the row that followed it, with onDeleted set until the next move.
void Recordset::Impl::remove() {
  if (mode == Mode::Add) {
    cancel();
    fire(false);
    return;
  }
  if (mode == Mode::Edit) cancel();
  requireCurrent();
  if (!updatable)
    notUpdatable(strings::platformText(PlatformText::RecordsetNotUpdatable));
  conn->beforeWrite();
  const uint32_t phys = order[static_cast<size_t>(pos)];
  detail::Statement st(conn->db(), "DELETE FROM " + jet::quoteName(source) + " WHERE " + identityName() + " = ?");
  st.bind(1, Variant(static_cast<long long>(ids[phys])));
  const int64_t before = sqlite3_total_changes64(conn->db());
  st.runToEnd();
  // Deleting nothing would pass for a deletion: the row is already gone.
  if (rowsWritten(before) < 1) rowsChanged(strings::platformText(PlatformText::RowNotFoundForUpdate));
  order.erase(order.begin() + pos);
  onDeleted = true;
  fire(true);
  fire(false);
}

// Cancels any edit and reads every remaining row, so positions are final and rows are in their
// places; first and last are 1-based positions within the held rows.
void Recordset::Impl::prepareBatch(long first, long last) {
  if (mode != Mode::None) cancel();
  if (!updatable)
    notUpdatable(strings::platformText(PlatformText::RecordsetNotUpdatable));
  conn->finishPartialReads();
  if (first < 1 || last < first || last > count())
    com::raise(adErrInvalidArgument, strings::platformText(PlatformText::RowsOutsideRecordset));
}

// A view writes through its triggers, whose changes only the total change count includes; for a
// table, the last statement's change count is exact.
int64_t Recordset::Impl::rowsWritten(int64_t totalBefore) const {
  sqlite3* db = conn->db();
  return sourceIsView ? sqlite3_total_changes64(db) - totalBefore : sqlite3_changes64(db);
}

// Runs sql over rows first to last inside a transaction: their ids, and values when given, go one
// row each into temp.ado_run, and sql reads from it. Example: first 3 and last 7 with 4 rows
// written raise that 1 of 5 rows was not found. Any failure rolls back; a failing rollback is
// ignored so that the first error is the one rethrown.
void Recordset::Impl::writeRun(const std::string& sql, long first, long last, const std::vector<Variant>* values) {
  sqlite3* db = conn->db();
  conn->beginTrans();
  try {
    // One statement over the whole run: a statement per row would walk
    // every index from its root again for each row.
    detail::Statement(db, "CREATE TEMP TABLE IF NOT EXISTS ado_run (id INTEGER PRIMARY KEY, value)").runToEnd();
    detail::Statement(db, "DELETE FROM temp.ado_run").runToEnd();
    {
      detail::Statement fill(db, "INSERT INTO temp.ado_run (id, value) VALUES (?, ?)");
      for (long row = first; row <= last; ++row) {
        // The insert is reset before each row so that it can run again.
        sqlite3_reset(fill.get());
        fill.bind(1, Variant(static_cast<long long>(ids[order[static_cast<size_t>(row - 1)]])));
        fill.bind(2, values ? (*values)[static_cast<size_t>(row - first)] : Variant::null());
        fill.runToEnd();
      }
    }
    detail::Statement run(db, sql);
    const int64_t before = sqlite3_total_changes64(db);
    run.runToEnd();
    const int64_t written = rowsWritten(before);
    const int64_t given = last - first + 1;
    if (written < given)
      rowsChanged(strings::platformText(PlatformText::RowsNotFoundForUpdate, {std::to_string(given - written), std::to_string(given)}));
    // Emptied before the commit, so the temporary table holds nothing between runs.
    detail::Statement(db, "DELETE FROM temp.ado_run").runToEnd();
    conn->commitTrans();
  } catch (...) {
    try {
      conn->rollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

// Stores a value into a held cell in the form storeCell gives a read one: a date goes in as its
// stored text, and a text in a date column is tagged DateText.
void Recordset::Impl::storeValue(size_t at, const Variant& v) {
  using T = Variant::Type;
  switch (v.type()) {
    case T::Empty:
    case T::Null:
      slots[at] = 0;
      tags[at] = Null;
      return;
    case T::Bool:
    case T::Integer: {
      const int64_t n = v.type() == T::Bool ? (*v.boolIf() ? 1 : 0) : *v.integerIf();
      std::memcpy(&slots[at], &n, sizeof n);
      tags[at] = Integer;
      return;
    }
    case T::Double: {
      const double d = *v.doubleIf();
      std::memcpy(&slots[at], &d, sizeof d);
      tags[at] = Double;
      return;
    }
    case T::Date:
    case T::String: {
      const std::string s = v.type() == T::Date ? detail::storedDateText(*v.dateIf()) : *v.stringIf();
      slots[at] = (static_cast<uint64_t>(text.size()) << 32) | s.size();
      // at % width is the field, since a row's cells are width consecutive slots.
      tags[at] = columns[at % width].isDate || v.type() == T::Date ? DateText : Text;
      text += s;
      return;
    }
  }
}

// Deletes held rows first to last (1-based) in one statement; afterwards they leave the order, and
// the row that followed them becomes current.
void Recordset::Impl::removeRows(long first, long last) {
  prepareBatch(first, last);
  writeRun("DELETE FROM " + jet::quoteName(source) + " WHERE " + identityName() + " IN (SELECT id FROM temp.ado_run)",
           first, last, nullptr);
  order.erase(order.begin() + (first - 1), order.begin() + last);
  // first - 1 is the 0-based position where the row after the run now stands.
  pos = first - 1;
  onDeleted = false;
  fire(true);
  fire(false);
}

// Writes values into one field of consecutive rows from first on, with one UPDATE that takes each
// row's value from the temporary table by identity. The same values are then stored into the held
// cells rather than read back.
void Recordset::Impl::updateRows(int column, long first, const std::vector<Variant>& values) {
  if (column < 0 || static_cast<size_t>(column) >= width) com::raise(adErrItemNotFound, strings::platformText(PlatformText::FieldGone));
  if (values.empty()) return;
  const long last = first + static_cast<long>(values.size()) - 1;
  prepareBatch(first, last);
  if (writeTarget(column) < 0)
    notUpdatable(strings::platformText(PlatformText::FieldNotWritable, {columns[static_cast<size_t>(column)].name}));
  const std::string target = sourceColumns[static_cast<size_t>(columns[static_cast<size_t>(column)].target)].first;
  const std::string table = jet::quoteName(source);
  writeRun("UPDATE " + table + " SET " + jet::quoteName(target) +
               " = (SELECT value FROM temp.ado_run WHERE ado_run.id = " + table + "." + identityName() + ") WHERE " +
               identityName() + " IN (SELECT id FROM temp.ado_run)",
           first, last, &values);
  for (long row = first; row <= last; ++row)
    storeValue(static_cast<size_t>(order[static_cast<size_t>(row - 1)]) * width + static_cast<size_t>(column),
               values[static_cast<size_t>(row - first)]);
  fire(true);
  fire(false);
}

// Raises unless a transaction is open on the connection the rows were read from and no other
// connection has committed to the file since they were read; an unknown version on either side
// counts as changed.
void Recordset::Impl::checkUnchanged() const {
  const std::shared_ptr<detail::SqliteConnection> c = versionConnection.lock();
  if (!c || !c->inTransaction())
    com::raise(adErrNoTransaction, strings::platformText(PlatformText::NoTransaction));
  const int64_t now = versionRead >= 0 ? c->dataVersion() : -1;
  if (now < 0 || now != versionRead)
    com::raise(adErrRowsChanged, strings::platformText(PlatformText::ChangedByAnotherProgram));
}

// The listeners are copied first so that one of them may add or remove listeners while being
// called.
void Recordset::Impl::fire(bool reset) {
  std::vector<Listener> fns;
  for (const auto& l : listeners)
    if (l.reset == reset) fns.push_back(l.fn);
  for (auto& f : fns) f();
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() : d_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

// While a row is being added, the record set is never at BOF or EOF.
bool Recordset::BOF() const { return d_->mode != Impl::Mode::Add && (d_->count() == 0 || d_->pos < 0); }
bool Recordset::EOF() const {
  if (d_->mode == Impl::Mode::Add) return false;
  // A pos at or past the rows fetched is not yet past the last row, since more rows may come from
  // the open statement.
  if (d_->pos >= d_->count()) d_->reach(d_->pos);  // past the fetched rows is not yet past the last
  return d_->count() == 0 || d_->pos >= d_->count();
}

void Recordset::MoveFirst() {
  // Every move first writes the pending edit, so a failed write stops the move.
  d_->commitPending();
  if (d_->count() == 0) noCurrentRecord();
  d_->pos = 0;
  d_->onDeleted = false;
  d_->fire(false);
}

void Recordset::MoveLast() {
  d_->commitPending();
  // Every row is read from the start, not from the end.
  d_->fetchAll();
  if (d_->count() == 0) noCurrentRecord();
  d_->pos = d_->count() - 1;
  d_->onDeleted = false;
  d_->fire(false);
}

void Recordset::MoveNext() {
  d_->commitPending();
  if (d_->onDeleted) {
    d_->onDeleted = false;  // pos already names the row after the deleted one
  } else {
    if (EOF()) noCurrentRecord();
    ++d_->pos;
    try {
      d_->reach(d_->pos);
    } catch (...) {
      --d_->pos;  // the move failed; the rows fetched before the failure stay
      throw;
    }
  }
  // pos never passes count(), the EOF position.
  if (d_->pos > d_->count()) d_->pos = d_->count();
  d_->fire(false);
}

void Recordset::MovePrevious() {
  d_->commitPending();
  // After a deletion, pos names the row after the deleted one, so one step back lands on the row
  // before it.
  if (d_->onDeleted) {
    d_->onDeleted = false;
  } else if (BOF()) {
    noCurrentRecord();
  }
  --d_->pos;
  // -1 is the BOF position.
  if (d_->pos < -1) d_->pos = -1;
  if (d_->pos >= 0 && !d_->held(d_->pos)) d_->reach(d_->pos);  // a row between those read both ways
  d_->fire(false);
}

long Recordset::RecordCount() const { return d_->total(); }

// Known once the statement has finished or the count was taken.
bool Recordset::RecordCountKnown() const { return !d_->statement || d_->knownTotal >= 0; }

// While reading from both ends, only the rows read from the start count as fetched.
long Recordset::RecordsFetched() const { return d_->back >= 0 ? d_->front : d_->count(); }

// 1-based; 0 before the first row, and the total plus 1 past the last.
long Recordset::AbsolutePosition() const {
  if (d_->pos < 0) return 0;
  if (d_->pos >= d_->count()) return d_->total() + 1;
  return d_->pos + 1;
}

void Recordset::setAbsolutePosition(long position) {
  // 0 moves before the first row, and the total plus 1 moves past the last.
  if (position < 0 || position > d_->total() + 1)
    com::raise(adErrInvalidArgument, strings::platformText(PlatformText::PositionOutsideRecordset));
  d_->commitPending();
  d_->reach(position - 1);
  if (position > d_->count() + 1) position = d_->count() + 1;  // fewer rows came than were counted
  d_->pos = position - 1;
  d_->onDeleted = false;
  d_->fire(false);
}

// A bookmark is the row's physical index plus 1, which the deletion of other rows leaves
// unchanged.
Variant Recordset::Bookmark() const {
  d_->requireCurrent();
  // While rows are read both ways they are not stored in their places yet.
  if (d_->back >= 0) return Variant(static_cast<long long>(d_->pos) + 1);
  return Variant(static_cast<long long>(d_->order[static_cast<size_t>(d_->pos)]) + 1);
}

// Only a numeric bookmark is accepted. Outside both-ends reading, order stays ascending, since
// rows are appended at the end and only ever erased, so a binary search finds the bookmark: order
// [0, 1, 3, 4] and bookmark 4 give position 2.
void Recordset::setBookmark(const Variant& bookmark) {
  if (!bookmark.integerIf() && !bookmark.doubleIf()) com::raise(adErrInvalidArgument, strings::platformText(PlatformText::BookmarkInvalid));
  const int64_t b = bookmark.toInteger() - 1;
  if (b >= 0 && b < d_->total()) d_->reach(static_cast<long>(b));
  // During both-ends reading, bookmarks are positions plus 1.
  if (d_->back >= 0 && d_->held(static_cast<long>(b))) {
    d_->commitPending();
    d_->pos = static_cast<long>(b);
    d_->onDeleted = false;
    d_->fire(false);
    return;
  }
  const auto it = std::lower_bound(d_->order.begin(), d_->order.end(), static_cast<uint32_t>(std::max<int64_t>(b, 0)));
  if (b < 0 || it == d_->order.end() || *it != static_cast<uint32_t>(b))
    com::raise(adErrInvalidArgument, strings::platformText(PlatformText::BookmarkRowGone));
  d_->commitPending();
  d_->pos = it - d_->order.begin();
  d_->onDeleted = false;
  d_->fire(false);
}

Field Recordset::Fields(const std::string& name) {
  const int i = d_->columnIndex(name);
  if (i < 0)
    com::raise(adErrItemNotFound, strings::platformText(PlatformText::NamedItemNotFound, {name}));
  return Field(*this, i);
}

Field Recordset::Fields(int index) {
  if (index < 0 || static_cast<size_t>(index) >= d_->width)
    com::raise(adErrItemNotFound, strings::platformText(PlatformText::ItemNotFound));
  return Field(*this, index);
}

int Recordset::FieldCount() const { return static_cast<int>(d_->width); }

const std::string& Recordset::FieldName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= d_->width) com::raise(adErrItemNotFound, strings::platformText(PlatformText::ItemNotFound));
  return d_->columns[static_cast<size_t>(index)].name;
}

int Recordset::FieldIndex(const std::string& name) const { return d_->columnIndex(name); }

// The previous edit is written first, and the position and deletion state are kept so that
// cancelling the addition goes back to them.
void Recordset::AddNew() {
  if (!d_->updatable)
    notUpdatable(strings::platformText(PlatformText::RecordsetNotUpdatable));
  d_->commitPending();
  d_->posBeforeAdd = d_->pos;
  d_->deletedBeforeAdd = d_->onDeleted;
  d_->mode = Impl::Mode::Add;
  d_->pending.clear();
  d_->fire(false);
}

void Recordset::Update() { d_->update(); }

void Recordset::CancelUpdate() {
  const bool wasAdd = d_->mode == Impl::Mode::Add;
  d_->cancel();
  // Only cancelling an addition moves the current row back, so only then are the move listeners
  // told.
  if (wasAdd) d_->fire(false);
}

bool Recordset::EditMode() const { return d_->mode != Impl::Mode::None; }

void Recordset::Delete(int affect) {
  // Only the current row can be deleted here; DeleteRows takes ranges.
  if (affect != adAffectCurrent) com::raise(adErrInvalidArgument, strings::platformText(PlatformText::OnlyCurrentRowDeleted));
  d_->remove();
}

void Recordset::DeleteRows(long first, long last) { d_->removeRows(first, last); }

void Recordset::CheckUnchanged() const { d_->checkUnchanged(); }

void Recordset::UpdateRows(const std::string& field, long first, const std::vector<Variant>& values) {
  const int column = d_->columnIndex(field);
  if (column < 0)
    com::raise(adErrItemNotFound, strings::platformText(PlatformText::NamedItemNotFound, {field}));
  d_->updateRows(column, first, values);
}

Variant Recordset::cell(long row, int column) const { return d_->cellValue(d_->physical(row, column), column); }

std::string Recordset::cellText(long row, int column) const { return d_->cellText(d_->physical(row, column), column); }

std::string_view Recordset::cellText(long row, int column, std::string& scratch) const {
  return d_->cellText(d_->physical(row, column), column, scratch);
}

Variant::Type Recordset::cellType(long row, int column) const {
  const Variant::Type type = d_->stored(d_->physical(row, column), column).type;
  // A date column's text that is no date reads as the text it is.
  return type == Variant::Type::Date ? cell(row, column).type() : type;
}

StoredCell Recordset::storedCell(long row, int column) const { return d_->stored(d_->physical(row, column), column); }

bool Recordset::Updatable() const { return d_->updatable; }

// Tokens only grow, so each token names one listener; reset listeners hear of new or changed rows,
// and move listeners of position changes.
int Recordset::onReset(Listener l) {
  const int t = d_->nextToken++;
  d_->listeners.push_back({t, true, std::move(l)});
  return t;
}

int Recordset::onMove(Listener l) {
  const int t = d_->nextToken++;
  d_->listeners.push_back({t, false, std::move(l)});
  return t;
}

// An unknown token removes nothing.
void Recordset::removeListener(int token) {
  auto& ls = d_->listeners;
  ls.erase(std::remove_if(ls.begin(), ls.end(), [token](const Impl::ListenerEntry& e) { return e.token == token; }), ls.end());
}

// ---------------------------------------------------------------- Field

Variant Field::Value() const { return rs_->d_->currentValue(column_); }

void Field::setValue(const Variant& v) { rs_->d_->assign(column_, v); }

const std::string& Field::Name() const { return rs_->FieldName(column_); }

}  // namespace ado
