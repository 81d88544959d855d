// A refresh of a source that did not change keeps the rows it has instead of
// querying again; any change to the file, the text or its values, and any
// text whose rows may differ from run to run, queries again.

#include <sqlite3.h>

#include <functional>

#include "AdoFixture.h"
#include "Engine.h"

namespace adotest {
namespace {

using com::Variant;

// One placeholder, filled from the control's Parameters; descending order by Number is why the
// expected lists in these tests run newest first, e.g. 5, 4, 3, 2, 1 for zone 1.
const std::string kZoneText =
    "SELECT `Number`, Systolic FROM bloodpresure1 WHERE Remark = ? ORDER BY `Number`desc";

// Seeds the database, then counts the SELECT statements the engine's connection runs, so a test
// can tell whether a Refresh went back to the database.
class RefreshTest : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    seed();
    // The trace is set on the connection that openSqlite(path) returns, so statements run over any
    // other connection, such as otherProgram's, are not counted; `this` is passed as context so
    // the static callback can reach the counters.
    sqlite3_trace_v2(ado::detail::openSqlite(path)->db(), SQLITE_TRACE_STMT, &RefreshTest::countQuery, this);
  }
  void TearDown() override {
    // Removes the trace before the base teardown, because the callback holds this fixture's
    // pointer and must not run once the fixture is gone.
    sqlite3_trace_v2(ado::detail::openSqlite(path)->db(), 0, nullptr, nullptr);
    AdoTest::TearDown();
  }

  // For SQLITE_TRACE_STMT the last argument is the statement's unexpanded SQL text; rfind(x, 0) ==
  // 0 is a prefix test, so a "SELECT count(*)" text raises both counters.
  static int countQuery(unsigned, void* self, void*, void* text) {
    const std::string sql = static_cast<const char*>(text);
    auto* test = static_cast<RefreshTest*>(self);
    if (sql.rfind("SELECT", 0) == 0) ++test->queries;
    if (sql.rfind("SELECT count(*)", 0) == 0) ++test->counts;
    return 0;
  }

  void bindZone(ado::Adodc& a, const char* zone) {
    // The zone becomes the single parameter for the ? in kZoneText.
    a.Parameters = {Variant(zone)};
    bind(a, kZoneText);
  }

  // Another program's write, committed.
  void otherProgram(const std::string& sql) {
    // A separate connection of its own, so the write is committed outside the engine's connection
    // and is not traced.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
  }

  // Wraps the text in count(*) so the one cell holds the number of rows in the database itself,
  // not in any record set; its own SELECT is traced too, so it is called only after the counters
  // have been checked.
  long rowsOf(const std::string& sql) {
    ado::Adodc a;
    bind(a, "SELECT count(*) FROM (" + sql + ")");
    return static_cast<long>(a.Recordset().cell(0, 0).toInteger());
  }

  int queries = 0;
  int counts = 0;
};

// A refresh after a move and a pending AddNew must drop the new row, go back to the first row and
// tell listeners, all without running a SELECT.
TEST_F(RefreshTest, UnchangedSourceKeepsItsRowsAndStartsOver) {
  ado::Adodc a;
  bindZone(a, "1");
  ado::Recordset& rs = a.Recordset();
  const Strings numbers = column(rs, 0);
  int resets = 0, moves = 0;
  rs.onReset([&] { ++resets; });
  rs.onMove([&] { ++moves; });
  rs.MoveLast();
  rs.AddNew();
  rs.Fields("Systolic") = Variant("111");
  // Clears the moves caused by MoveLast and AddNew, so only the refresh's own move is counted.
  moves = 0;

  // Zeroed after bind, so only statements run by the refresh are counted.
  queries = 0;
  a.Refresh();
  EXPECT_EQ(queries, 0);  // neither the rows nor their count
  // Everything else a refresh does: first row, nothing pending, listeners told.
  EXPECT_FALSE(rs.EditMode());
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(column(rs, 0), numbers);
  EXPECT_EQ(rs.RecordCount(), 5);
  EXPECT_EQ(queries, 0);
  // No row with Systolic '111' exists, so the pending AddNew was dropped rather than written.
  EXPECT_EQ(rowsOf("SELECT 1 FROM bloodpresure WHERE Systolic = '111'"), 0);
}

TEST_F(RefreshTest, AnyChangeQueriesAgain) {
  struct Case {
    const char* name;
    std::function<void(ado::Adodc&)> change;
    Strings numbers;  // zone 1 after the change, newest first
  };
  const std::vector<Case> cases = {
      {"a write of another control", [&](ado::Adodc&) { engine().execute("DELETE FROM bloodpresure WHERE `Number` = 5"); },
       {"4", "3", "2", "1"}},
      {"another program's commit",
       [&](ado::Adodc&) { otherProgram("UPDATE bloodpresure SET Remark = '2' WHERE `Number` = 4 AND Remark = '1'"); },
       {"5", "3", "2", "1"}},
      {"the record set's own delete",
       [&](ado::Adodc& a) {
         // Because of the descending order the first row is Number 5, so deleting it leaves 4, 3,
         // 2, 1.
         a.Recordset().MoveFirst();
         a.Recordset().Delete();
       },
       {"4", "3", "2", "1"}},
      {"other values for its marks", [&](ado::Adodc& a) { a.Parameters = {Variant("2")}; }, {"2", "1"}},
      {"a rolled back write it had read",
       [&](ado::Adodc& a) {
         a.BeginTrans();
         a.Execute("DELETE FROM bloodpresure WHERE Remark = '1'");
         // Inside the transaction the refresh sees zone 1 emptied; after the rollback the rows
         // come back, so the next refresh must query again to show all five.
         a.Refresh();
         EXPECT_EQ(a.Recordset().RecordCount(), 0);
         a.RollbackTrans();
       },
       {"5", "4", "3", "2", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every connection is dropped and the tables are seeded again so the cases do not affect one
    // another; the trace sat on the closed connection, so it is set again on the new one.
    ado::closeAllConnections();
    conn.reset();
    engine().execute("DELETE FROM bloodpresure; DELETE FROM Pateintdata; DELETE FROM savedata");
    seed();
    sqlite3_trace_v2(ado::detail::openSqlite(path)->db(), SQLITE_TRACE_STMT, &RefreshTest::countQuery, this);
    ado::Adodc a;
    bindZone(a, "1");
    c.change(a);
    queries = 0;
    a.Refresh();
    // At least one SELECT; a count query may run as well.
    EXPECT_GE(queries, 1);
    EXPECT_EQ(column(a.Recordset(), 0), c.numbers);
  }
}

TEST_F(RefreshTest, TextsWhoseRowsDifferFromRunToRunQueryAgain) {
  // random() and date('now') can give other values on each run, and changes() depends on the
  // statements run before it, so a refresh of any of these texts queries again.
  for (const char* text : {"SELECT random() AS r FROM bloodpresure", "SELECT date('now') AS d, `Number` FROM savedata",
                           "SELECT changes() AS c FROM savedata"}) {
    SCOPED_TRACE(text);
    ado::Adodc a;
    bind(a, text);
    queries = 0;
    a.Refresh();
    EXPECT_GE(queries, 1);
  }
  // The same table with no such function keeps its rows: no query.
  ado::Adodc plain;
  bind(plain, "SELECT `Number` FROM savedata");
  queries = 0;
  plain.Refresh();
  EXPECT_EQ(queries, 0);
}

TEST_F(RefreshTest, SetWhoseFetchFailedQueriesAgain) {
  // A thousand rows, n = 1 to 1000.
  engine().execute(
      "CREATE TABLE nums (n INTEGER PRIMARY KEY);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) INSERT INTO nums SELECT x FROM c;");
  ado::Adodc a;
  // For n above 600, v is abs() of the smallest 64-bit integer (-9223372036854775807 - 1), which
  // SQLite cannot represent and reports as an error, so fetching fails at row 601.
  bind(a, "SELECT n, CASE WHEN n > 600 THEN abs(-9223372036854775807 - 1 + n - n) ELSE n END AS v FROM nums");
  EXPECT_EQ(errorOf([&] { a.Recordset().MoveLast(); }), com::err::DatabaseError);
  // Only the 600 rows read before the failure are counted.
  EXPECT_EQ(a.Recordset().RecordCount(), 600);
  a.Refresh();
  EXPECT_EQ(a.Recordset().RecordCount(), 1000);  // counted afresh: its rows are not all read yet
}

// Rows that the engine sorts whole before the first one are counted by
// reading them; rows that come in index order are counted apart, so a grid
// needs only its first rows.
TEST_F(RefreshTest, SortedRowsAreCountedWithoutASecondRun) {
  // Every new row has Remark '3'; Systolic cycles through '090', '091' and '092' by x % 3, so
  // '091' (x = 1, 4, ..., 1000) appears 334 times, and every Date falls between 1990 and 2019.
  engine().execute(
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
      "INSERT INTO bloodpresure (`Number`, `Date`, Systolic, Pulse, Remark) "
      "SELECT x, printf('%02d/01/%04d', 1 + x % 12, 1990 + x % 30), printf('%03d', 90 + x % 3), 50 + x % 50, '3' FROM n");
  const struct {
    const char* text;
    long rows;
    int counts;
  } cases[] = {
      {"SELECT `Number` FROM bloodpresure WHERE Remark = '3' ORDER BY Pulse, `Number`", 1000, 0},
      {"SELECT `Number` FROM bloodpresure1 WHERE ( Remark = '3' ) AND ( Systolic1 = '91' ) AND ( Date1 Between "
       "#01/01/1990# AND #12/31/2019# ) ORDER BY `Number`desc, `Date`desc, `Time`desc ",
       334, 0},
      {"SELECT `Number` FROM bloodpresure WHERE Remark = '3' ORDER BY `Number`desc, `Date`desc, `Time`desc", 1000, 1},
  };
  // counts is how many count(*) queries RecordCount is expected to run for that text: none for the
  // two sorted whole, one for the last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ado::Adodc a;
    bind(a, c.text);
    counts = 0;
    EXPECT_EQ(a.Recordset().RecordCount(), c.rows);
    EXPECT_EQ(counts, c.counts);
    // Reading the whole column must give as many rows as RecordCount reported.
    EXPECT_EQ(static_cast<long>(column(a.Recordset(), 0).size()), c.rows);
  }
}

}  // namespace
}  // namespace adotest
