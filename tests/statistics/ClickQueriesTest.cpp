// What a statistics click asks of the database: its two refreshes of the
// zone's rows and the two of its list cost one query each, a click on data
// that did not change since the last one queries nothing, a click after a
// write reads what was written, and the zone's rows come in their order
// straight from an index.
#include <sqlite3.h>

#include <ostream>
#include <string>
#include <vector>

#include "Engine.h"
#include "StatisticsFixture.h"

namespace {

class ClickQueriesTest : public StatisticsTest {
 protected:
  struct Queries {
    int zoneRows = 0, list = 0, counts = 0;
    bool operator==(const Queries&) const = default;
    friend void PrintTo(const Queries& q, std::ostream* os) {
      *os << "zone rows " << q.zoneRows << ", list " << q.list << ", counts " << q.counts;
    }
  };

  void countQueries() {
    sqlite3_trace_v2(ado::detail::openSqlite(db().path())->db(), SQLITE_TRACE_STMT, &ClickQueriesTest::seen, this);
  }
  void TearDown() override {
    sqlite3_trace_v2(ado::detail::openSqlite(db().path())->db(), 0, nullptr, nullptr);
    StatisticsTest::TearDown();
  }
  static int seen(unsigned, void* self, void*, void* text) {
    const std::string sql = static_cast<const char*>(text);
    auto& test = *static_cast<ClickQueriesTest*>(self);
    Queries& q = test.queries;
    if (sql.rfind("SELECT count(*)", 0) == 0) {
      ++q.counts;
      return 0;
    }
    const bool readsZone = sql.find("`FirstName`,`LastName`") != std::string::npos;
    if (readsZone && sql.rfind("SELECT", 0) == 0) test.zoneReads.push_back(sql);
    // The rows read from the start carry the window's own ORDER BY; a read
    // of the same rows from their end (the scan reaching the oldest row) is
    // part of the same one query.
    if (readsZone && sql.find("ORDER BY `Date1`desc") != std::string::npos)
      ++q.zoneRows;
    else if (sql.find("Systolic1 = ") != std::string::npos)
      ++q.list;
    return 0;
  }

  // The third layout on a zone of more rows than a refresh reads at once
  // (so its rows are counted), a span of two years chosen, the statements
  // counted from here on.
  Form1& startOnASpan() {
    db().readings(1, 600, "Zone1");
    Form1& f = startLayout(3);
    f.Option303[0].setValue(true);
    f.DTPicker303[0].setValue(com::makeDate(2001, 1, 1));
    f.DTPicker304[0].setValue(com::makeDate(2002, 12, 31));
    countQueries();
    return f;
  }

  Queries click(Form1& f) {
    queries = {};
    f.MAX301[0].click();
    return queries;
  }

  Queries queries;
  std::vector<std::string> zoneReads;  // the statements that read the zone's rows, either way
};

TEST_F(ClickQueriesTest, EachRefreshPairQueriesOnceAndOnlyAfterAChange) {
  Form1& f = startOnASpan();

  db().exec("UPDATE usernumber SET total = total");
  EXPECT_EQ(click(f), (Queries{1, 1, 1}));
  const std::vector<std::string> values = texts({&f.Text323[0], &f.Text325[0]});
  const auto listed = numbers(shownRows(Form4::instance()));

  EXPECT_EQ(click(f), (Queries{0, 0, 0}));
  EXPECT_EQ(texts({&f.Text323[0], &f.Text325[0]}), values);
  EXPECT_EQ(numbers(shownRows(Form4::instance())), listed);
  EXPECT_TRUE(shown<Form4>());

  support::Reading highest;
  highest.zone = 1;
  highest.number = 601;
  highest.date = "06/01/2002";
  highest.systolic = "190";
  db().reading(highest);
  EXPECT_EQ(click(f), (Queries{1, 1, 1}));
  EXPECT_EQ(texts({&f.Text323[0], &f.Text325[0]}), (std::vector<std::string>{"06/01/2002", "190"}));
  EXPECT_EQ(numbers(shownRows(Form4::instance())), (std::vector<std::string>{"601"}));
}

// Over a date span the grid is read from both ends: from the newest
// reading and, for the oldest, from the last row back. Neither read sorts
// the zone (in whole or date by date) before its first row comes.
TEST_F(ClickQueriesTest, TheZoneIsReadBothWaysWithoutSorting) {
  Form1& f = startOnASpan();
  db().exec("UPDATE usernumber SET total = total");
  click(f);
  ASSERT_EQ(zoneReads.size(), 2u);
  for (const std::string& sql : zoneReads) {
    SCOPED_TRACE(sql);
    std::string plan;
    for (const auto& row : db().rows("EXPLAIN QUERY PLAN " + sql)) plan += row.back().toString() + "\n";
    EXPECT_NE(plan.find("USING INDEX bloodpresure_zone_date "), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  }
}

}  // namespace
