// Record sets over more rows than one fetch: rows come as they are read,
// counts are exact from the start, and writes, rollbacks and closing the
// connections never change or cut off the rows a record set shows.

#include <sqlite3.h>

#include <functional>

#include "AdoFixture.h"
#include "JetSql.h"

namespace adotest {
namespace {

using com::Variant;

constexpr long kZoneRows = 1000;  // several fetches' worth

const std::string kReadingsText =
    "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark like 1 ORDER BY "
    "`Number`desc, `Date`desc, `Time`desc ";

class OnDemandTest : public AdoTest {
 protected:
  void SetUp() override {
    AdoTest::SetUp();
    engine().execute("CREATE TABLE scratch (x)");
    seedZones();
  }

  // Zone 1: Number 1 to 1000 (pulse 50 to 99 by turns); zone 2: Number 1 to 10.
  void seedZones() {
    engine().execute(
        "DELETE FROM bloodpresure;"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000) "
        "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark, FirstName, LastName) "
        "SELECT x, printf('%02d/%02d/%04d', 1 + x % 12, 1 + x % 28, 1990 + x / 336), printf('%d:%02d AM', 1 + x % 11, "
        "x % 60), printf('%03d', 90 + x % 90), printf('%03d', 55 + x % 40), 50 + x % 50, '1', 'Ann', 'Lee' FROM n;"
        "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark) "
        "SELECT Number, Date, Time, Systolic, Diastolic, Pulse, '2' FROM bloodpresure WHERE Number <= 10;");
  }

  // Another program writing the file, without waiting: it cannot commit
  // while a statement of ours still reads.
  bool anotherProgramCanWrite() {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO scratch VALUES (1); COMMIT;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    return rc == SQLITE_OK;
  }

  // The first screenful of a grid: the row count and the cells on show.
  static void paint(ado::Recordset& rs) {
    const long rows = std::min(rs.RecordCount(), 40L);
    for (long r = 0; r < rows; ++r)
      for (int c = 0; c < rs.FieldCount(); ++c) rs.cellText(r, c);
  }

  long rowsOf(const std::string& sql) {
    ado::Adodc a;
    bind(a, "SELECT count(*) FROM (" + sql + ")");
    return static_cast<long>(a.Recordset().cell(0, 0).toInteger());
  }

  static long walk(ado::Recordset& rs) {
    long n = 0;
    while (!rs.EOF()) {
      ++n;
      rs.MoveNext();
    }
    return n;
  }
};

TEST_F(OnDemandTest, WritesLeaveAPartlyReadSetShowingItsRows) {
  struct Case {
    const char* name;
    std::function<void(ado::Adodc& other)> write;
    long zoneRowsAfter;
  };
  // The other control starts at Number 1, the last row of the one on show.
  const std::string zoneSet = "SELECT `Number`, Pulse, Remark FROM bloodpresure1 WHERE Remark = '1' ORDER BY `Number`";
  const std::vector<Case> cases = {
      {"Execute", [](ado::Adodc& o) { o.Execute("DELETE FROM bloodpresure WHERE Remark = '1' AND `Number` > 500"); }, 500},
      {"AddNew",
       [&](ado::Adodc& o) {
         bind(o, zoneSet);
         o.Recordset().AddNew();
         o.Recordset().Fields("Number") = Variant(0);
         o.Recordset().Fields("Pulse") = Variant(70);
         o.Recordset().Fields("Remark") = Variant("1");
         o.Recordset().Update();
       },
       1001},
      {"update of a row",
       [&](ado::Adodc& o) {
         bind(o, zoneSet);
         o.Recordset().Fields("Pulse") = Variant(0);
         o.Recordset().Update();
       },
       999},
      {"Delete",
       [&](ado::Adodc& o) {
         bind(o, zoneSet);
         o.Recordset().Delete();
       },
       999},
      {"transaction",
       [](ado::Adodc& o) {
         o.BeginTrans();
         o.Execute("DELETE FROM bloodpresure");
         o.CommitTrans();
       },
       0},
      {"engine", [&](ado::Adodc&) { engine().execute("UPDATE bloodpresure SET Pulse = 0, `Number` = -`Number`"); }, 0},
      {"backup", [&](ado::Adodc&) { database::backup(path, dir + "/backup.mdb"); }, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seedZones();
    ado::Adodc before, shown, other;
    bind(before, kReadingsText);
    const Strings numbers = column(before.Recordset(), 0), pulses = column(before.Recordset(), 5);
    ASSERT_EQ(numbers.size(), static_cast<size_t>(kZoneRows));

    bind(shown, kReadingsText);
    paint(shown.Recordset());
    other.ConnectionString = connectionText;
    c.write(other);

    ado::Recordset& rs = shown.Recordset();
    EXPECT_EQ(rs.RecordCount(), kZoneRows);
    EXPECT_EQ(column(rs, 0), numbers);
    EXPECT_EQ(column(rs, 5), pulses);
    EXPECT_EQ(rowsOf("SELECT 1 FROM bloodpresure WHERE Remark = '1' AND `Number` >= 0 AND Pulse > 0"), c.zoneRowsAfter);
  }
}

TEST_F(OnDemandTest, RollbackLeavesAPartlyReadSetWhole) {
  ado::Adodc a, readings;
  a.ConnectionString = connectionText;
  a.BeginTrans();
  a.Execute("DELETE FROM bloodpresure WHERE `Number` <= 100");
  bind(readings, kReadingsText);
  paint(readings.Recordset());
  a.RollbackTrans();
  // The rows as read inside the transaction, every one of them.
  const Strings numbers = column(readings.Recordset(), 0);
  ASSERT_EQ(numbers.size(), 900u);
  EXPECT_EQ(numbers.back(), "101");
  readings.Refresh();
  EXPECT_EQ(readings.Recordset().RecordCount(), kZoneRows);
}

TEST_F(OnDemandTest, CountsAndMovesReachRowsNotFetchedYet) {
  ado::Adodc a;
  long countOnReset = -1;
  a.Recordset().onReset([&] { countOnReset = a.Recordset().RecordCount(); });
  bind(a, kReadingsText);
  ado::Recordset& rs = a.Recordset();
  EXPECT_EQ(countOnReset, kZoneRows);
  EXPECT_EQ(rs.RecordCount(), kZoneRows);
  EXPECT_EQ(rs.AbsolutePosition(), 1);
  rs.MoveLast();
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(1));
  EXPECT_EQ(rs.AbsolutePosition(), kZoneRows);

  a.Refresh();
  rs.setAbsolutePosition(700);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(301));
  EXPECT_EQ(rs.cellText(999, 0), "1");
  EXPECT_EQ(errorOf([&] { rs.cellText(1000, 0); }), com::err::SubscriptOutOfRange);

  a.Refresh();
  rs.setBookmark(Variant(900));
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(101));
  EXPECT_EQ(rs.Bookmark(), Variant(900));

  a.Refresh();
  EXPECT_EQ(errorOf([&] { rs.setAbsolutePosition(kZoneRows + 2); }), ado::adErrInvalidArgument);
  rs.setAbsolutePosition(kZoneRows + 1);
  EXPECT_TRUE(rs.EOF());
  EXPECT_EQ(rs.AbsolutePosition(), kZoneRows + 1);

  // EOF after the last fetched row fetches on before it answers.
  a.Refresh();
  EXPECT_EQ(walk(rs), kZoneRows);
  EXPECT_EQ(rs.RecordCount(), kZoneRows);
}

TEST_F(OnDemandTest, RecordCountIsExactForEveryShapeOfText) {
  struct Case {
    std::string sql;
    std::vector<Variant> parameters;
    long rows;
  };
  const std::vector<Case> cases = {
      {kReadingsText, {}, 1000},
      {"SELECT * FROM bloodpresure1 WHERE Remark like 1 ORDER BY `Date1`desc, `Time`desc ;", {}, 1000},
      {"SELECT `Number` FROM bloodpresure WHERE Remark = ? ORDER BY `Number` LIMIT 600", {Variant("1")}, 600},
      {"SELECT `Number` FROM bloodpresure ORDER BY `Number` LIMIT 500 OFFSET 300", {}, 500},
      {"SELECT `Number` FROM bloodpresure WHERE `Number` > ? -- every zone\nORDER BY `Number` -- oldest first", {Variant(400)}, 600},
      {"SELECT ? AS tag, `Number` FROM bloodpresure WHERE Remark = ? ORDER BY `Number`", {Variant("x"), Variant("1")}, 1000},
      {"SELECT Remark, `Number` FROM bloodpresure WHERE Remark = '1' UNION ALL SELECT Remark, `Number` FROM bloodpresure "
       "WHERE Remark = '2' ORDER BY 2",
       {},
       1010},
      {"WITH z AS (SELECT * FROM bloodpresure WHERE Remark = '1' ORDER BY Pulse LIMIT 700) SELECT `Number` FROM z ORDER BY "
       "`Number` DESC",
       {},
       700},
      {"SELECT `Number`, (SELECT x FROM scratch ORDER BY x LIMIT 1) AS s FROM bloodpresure ORDER BY `Number`", {}, 1010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    ado::Adodc a;
    a.ConnectionString = connectionText;
    a.RecordSource = c.sql;
    a.Parameters = c.parameters;
    a.Refresh();
    EXPECT_EQ(a.Recordset().RecordCount(), c.rows);
    EXPECT_EQ(walk(a.Recordset()), c.rows);
    EXPECT_EQ(a.Recordset().RecordCount(), c.rows);
  }
}

TEST_F(OnDemandTest, DeleteLoopsOverMoreRowsThanOneFetch) {
  ado::Adodc a;
  // The save window's removal from the end: last row; delete, previous.
  bind(a, "SELECT `Number` FROM Bloodpresure1 WHERE Remark = '1' ORDER BY `Number`");
  ado::Recordset& rs = a.Recordset();
  rs.MoveLast();
  for (int k = 0; k < 300; ++k) {
    rs.Delete(ado::adAffectCurrent);
    rs.MovePrevious();
  }
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(700));
  EXPECT_EQ(rs.RecordCount(), 700);

  // The shutdown loop: first row; while not past the last: delete, next.
  bind(a, "SELECT * FROM bloodpresure WHERE Remark = '1'");
  rs.MoveFirst();
  while (!rs.EOF()) {
    rs.Delete(ado::adAffectCurrent);
    rs.MoveNext();
  }
  EXPECT_EQ(rs.RecordCount(), 0);
  EXPECT_EQ(rowsOf("SELECT 1 FROM bloodpresure WHERE Remark = '1'"), 0);
  EXPECT_EQ(rowsOf("SELECT 1 FROM bloodpresure WHERE Remark = '2'"), 10);
}

TEST_F(OnDemandTest, EditThenMoveFarWritesTheRowAndLandsRight) {
  ado::Adodc a;
  bind(a, "SELECT `Number`, Systolic FROM bloodpresure WHERE Remark = '1' ORDER BY `Number`");
  ado::Recordset& rs = a.Recordset();
  rs.Fields("Systolic") = Variant("199");
  rs.setAbsolutePosition(900);
  EXPECT_EQ(rs.Fields("Number").Value(), Variant(900));
  EXPECT_EQ(rs.RecordCount(), kZoneRows);
  rs.MoveFirst();
  EXPECT_EQ(rs.Fields("Systolic").Value(), Variant("199"));
  EXPECT_EQ(rowsOf("SELECT 1 FROM bloodpresure WHERE Systolic = '199'"), 1);
}

TEST_F(OnDemandTest, FetchFailureOnALaterRowIsARunTimeError) {
  engine().execute(
      "CREATE TABLE nums (n INTEGER PRIMARY KEY);"
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) INSERT INTO nums SELECT x FROM c;");
  // abs() of the smallest integer overflows: rows past 600 cannot be made.
  const std::string failing =
      "SELECT n, CASE WHEN n > 600 THEN abs(-9223372036854775807 - 1 + n - n) ELSE n END AS v FROM nums";

  ado::Adodc a;
  bind(a, failing);
  ado::Recordset& rs = a.Recordset();
  EXPECT_EQ(rs.RecordCount(), 1000);
  EXPECT_EQ(errorOf([&] { rs.cellText(700, 1); }), com::err::DatabaseError);
  // What was fetched is the result from now on.
  EXPECT_EQ(rs.RecordCount(), 600);
  EXPECT_EQ(rs.cell(599, 1), Variant(600));
  EXPECT_EQ(errorOf([&] { rs.cellText(700, 1); }), com::err::SubscriptOutOfRange);
  rs.MoveLast();
  EXPECT_EQ(rs.Fields("v").Value(), Variant(600));

  ado::Adodc b;
  bind(b, failing);
  EXPECT_EQ(errorOf([&] { walk(b.Recordset()); }), com::err::DatabaseError);
  // The move that failed did not happen; the fetched rows walk on to the end.
  walk(b.Recordset());
  EXPECT_EQ(b.Recordset().AbsolutePosition(), 601);

  // A write that finds such a set open is refused once, with its error;
  // the set is closed by then, and the write goes through next time.
  ado::Adodc c, writer;
  bind(c, failing);
  writer.ConnectionString = connectionText;
  EXPECT_EQ(errorOf([&] { writer.Execute("INSERT INTO scratch VALUES (2)"); }), com::err::DatabaseError);
  EXPECT_EQ(rowsOf("SELECT 1 FROM scratch"), 0);
  EXPECT_EQ(writer.Execute("INSERT INTO scratch VALUES (2)"), 1);
}

TEST_F(OnDemandTest, StatementIsOpenOnlyWhileRowsRemain) {
  {
    ado::Adodc a;
    bind(a, kReadingsText);
    paint(a.Recordset());
    EXPECT_FALSE(anotherProgramCanWrite());  // the grid's rows came without reading the rest
    a.RecordSource = "SELECT * FROM savedata";
    a.Refresh();
    EXPECT_TRUE(anotherProgramCanWrite());

    bind(a, kReadingsText);
    EXPECT_FALSE(anotherProgramCanWrite());
  }
  EXPECT_TRUE(anotherProgramCanWrite());  // the control went, and its statement with it

  ado::Adodc b;
  bind(b, kReadingsText);
  b.Recordset().MoveLast();
  EXPECT_TRUE(anotherProgramCanWrite());

  bind(b, kReadingsText);
  ado::closeAllConnections();
  EXPECT_TRUE(anotherProgramCanWrite());
  const Strings numbers = column(b.Recordset(), 0);
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kZoneRows));
  EXPECT_EQ(numbers.back(), "1");
}

TEST_F(OnDemandTest, ClosingAPartlyReadSetDropsItsRowsAndItsStatement) {
  ado::Adodc a;
  bind(a, kReadingsText);
  paint(a.Recordset());
  int resets = 0;
  a.Recordset().onReset([&] { ++resets; });

  a.Recordset().Close();
  EXPECT_EQ(resets, 1);  // bound grids and boxes hear of it
  EXPECT_TRUE(a.Recordset().BOF());
  EXPECT_TRUE(a.Recordset().EOF());
  EXPECT_EQ(a.Recordset().RecordCount(), 0);
  EXPECT_EQ(a.Recordset().FieldCount(), 0);
  EXPECT_TRUE(anotherProgramCanWrite());  // nothing reads the file any more

  a.Refresh();
  EXPECT_EQ(a.Recordset().RecordCount(), kZoneRows);
  EXPECT_EQ(a.Recordset().Fields("Number").Value().toString(), "1000");
}

// Rows near the end of a sorted text come from the end, without reading
// every row before them; however the rest is reached after that (moving
// back through the rows between, moving on from the start, a write that
// needs every row), the set holds each row once, in the order of a read
// from the start, rows that tie on every sort term included.
TEST_F(OnDemandTest, RowsNearTheEndComeFromTheEndInTheSameOrder) {
  // Zone 3: 600 readings in 200 groups that tie on Number, Date and Time.
  engine().execute(
      "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 599) "
      "INSERT INTO bloodpresure (Number, Date, Time, Systolic, Diastolic, Pulse, Remark) "
      "SELECT x / 3, '01/01/2001', '9:00 AM', '120', '080', x, '3' FROM n ORDER BY (x * 7) % 600");
  const std::string ties =
      "SELECT `Number`, `Date`, `Time`,Systolic,Diastolic,Pulse From bloodpresure Where Remark like 3 ORDER BY "
      "`Number`desc, `Date`desc, `Time`desc ";
  const std::string zoneOne = kReadingsText;
  for (const std::string& sql : {ties, zoneOne}) {
    SCOPED_TRACE(sql);
    ado::Adodc a;
    bind(a, sql);
    ado::Recordset& rs = a.Recordset();
    const Strings all = column(rs, 5);  // every row, read from the start
    const long n = static_cast<long>(all.size());
    const auto pulse = [&] { return rs.Fields("Pulse").Value().toString(); };

    struct Way {
      const char* name;
      std::function<void()> reachEnd;
      std::function<Strings()> rest;
    };
    const std::vector<Way> ways = {
        {"a grid's last row, then back to the first",
         [&] { rs.setAbsolutePosition(n); },
         [&] {
           Strings back;
           for (; !rs.BOF(); rs.MovePrevious()) back.push_back(pulse());
           return Strings(back.rbegin(), back.rend());
         }},
        {"the last cells, then on from the first",
         [&] { rs.cellText(n - 1, 5); },
         [&] {
           Strings on;
           for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) on.push_back(pulse());
           return on;
         }},
        {"a bookmark near the end, then a write",
         [&] {
           rs.setBookmark(Variant(n - 5));
           EXPECT_EQ(rs.Bookmark(), Variant(n - 5));
         },
         [&] {
           engine().execute("INSERT INTO scratch VALUES (1)");
           EXPECT_EQ(rs.Bookmark(), Variant(n - 5)) << "the same row, in its place";
           return column(rs, 5);
         }},
    };
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // A write in between, so the refresh queries again rather than keep
      // the rows it read already.
      engine().execute("INSERT INTO scratch VALUES (0)");
      a.Refresh();
      way.reachEnd();
      EXPECT_FALSE(anotherProgramCanWrite()) << "the rows between are not read yet";
      EXPECT_EQ(rs.RecordCount(), n);
      EXPECT_EQ(rs.cellText(n - 1, 5), all.back());
      EXPECT_EQ(rs.cellText(n - 7, 5), all[static_cast<size_t>(n - 7)]);
      EXPECT_EQ(errorOf([&] { rs.cellText(n, 0); }), com::err::SubscriptOutOfRange);
      EXPECT_EQ(way.rest(), all);
      EXPECT_EQ(rs.RecordCount(), n);
    }
  }
}

// A text turned around: the same terms the other way, a last term on the
// row identity so that no rows tie, nothing for texts it cannot turn.
TEST(JetBothWays, TurnsTheClosingOrderAround) {
  struct Case {
    std::string sql, forward, backward;
  };
  const std::vector<Case> cases = {
      {"SELECT a FROM t WHERE r = '1' ORDER BY `Number`desc, `Date`desc, `Time`desc ",
       "SELECT a FROM t WHERE r = '1' ORDER BY `Number`desc, `Date`desc, `Time`desc, id DESC",
       "SELECT a FROM t WHERE r = '1' ORDER BY `Number` ASC, `Date` ASC, `Time` ASC, id ASC"},
      {"SELECT a FROM t ORDER BY x, f(y, z) COLLATE NOCASE DESC, 2 ASC;",
       "SELECT a FROM t ORDER BY x, f(y, z) COLLATE NOCASE DESC, 2 ASC, id ASC",
       "SELECT a FROM t ORDER BY x DESC, f(y, z) COLLATE NOCASE ASC, 2 DESC, id DESC"},
      {"SELECT a FROM t WHERE b IN (SELECT c FROM u ORDER BY c LIMIT 1) ORDER BY a -- last\n",
       "SELECT a FROM t WHERE b IN (SELECT c FROM u ORDER BY c LIMIT 1) ORDER BY a, id ASC",
       "SELECT a FROM t WHERE b IN (SELECT c FROM u ORDER BY c LIMIT 1) ORDER BY a DESC, id DESC"},
      {"SELECT a FROM t", "", ""},
      {"SELECT a FROM t ORDER BY a LIMIT 5", "", ""},
      {"SELECT a FROM t ORDER BY a NULLS LAST", "", ""},
      {"SELECT a FROM (SELECT a FROM t ORDER BY a)", "", ""},
      {"SELECT a FROM t ORDER BY a; SELECT 1", "", ""},
  };
  for (const Case& c : cases) {
    const ado::jet::BothWays ways = ado::jet::bothWays(c.sql, "id");
    EXPECT_EQ(ways.forward, c.forward) << c.sql;
    EXPECT_EQ(ways.backward, c.backward) << c.sql;
  }
}

// The window texts read their first rows from an index, without sorting
// the zone first, and their rows are counted from an index.
TEST_F(OnDemandTest, WindowTextsUseTheIndexes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto plan = [&](const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
    sqlite3_finalize(st);
    return out;
  };
  const struct {
    std::string jet;
    const char* index;
  } texts[] = {
      {"SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 ORDER BY "
       "`Date1`desc, `Time`desc ",
       "bloodpresure_date"},
      {"SELECT `Number`,`FirstName`,`LastName`, `Date1`, `Time`,Systolic,Diastolic,Pulse From bloodpresure1 Where Remark "
       "like 2 ORDER BY `Date1`desc, `Time`desc ",
       "bloodpresure_zone_date"},
      {"SELECT `Number` as `Number` , `Date` as `Date`, `Time` as `Time`,`Systolic` as Systolic,`Diastolic` as "
       "Diastolic,`Pulse`  as Pulse From bloodpresure Where Remark like 3 ORDER BY `Number`desc, `Date`desc, `Time`desc ",
       "bloodpresure_zone_number"},
  };
  for (const auto& t : texts) {
    const std::string sql = ado::translateJet(t.jet);
    const std::string rows = plan(sql);
    EXPECT_NE(rows.find(t.index), std::string::npos) << rows;
    EXPECT_EQ(rows.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << rows;  // a block sort per Number is fine
    const std::string count = plan(ado::jet::countQuery(sql));
    EXPECT_NE(count.find("COVERING INDEX"), std::string::npos) << count;
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace adotest
