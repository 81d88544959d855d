// The result lists find a zone's readings of one value through an index,
// however many readings the zone holds.
#include <gtest/gtest.h>

#include "statistics/ListSql.h"
#include "support/FixtureDb.h"
#include "support/TempDataFolder.h"

namespace {

using namespace statistics;

TEST(ListPlan, ListsReadTheirRowsFromAnIndex) {
  support::TempDataFolder folder;
  support::FixtureDb db(folder.database());
  db.readings(1, 2000).readings(2, 2000);
  struct Case {
    std::string sql;
    const char* index;
  };
  const Case cases[] = {
      {allDataListSql(SystolicList, "1", 150), "bloodpresure_zone_systolic"},
      {allDataListSql(DiastolicMaximumList, "2", 80), "bloodpresure_zone_diastolic"},
      {allDataListSql(DiastolicList, "2", 80), "bloodpresure_zone_diastolic"},
      // Between two days: only the readings of the value within them.
      {byDateListSql(SystolicList, "1", 150, "01/01/2002", "12/31/2002"), "bloodpresure_zone_systolic_day"},
      {byDateListSql(SystolicList, "1", 150, "01/01/2001", "12/31/9999"), "bloodpresure_zone_systolic_day"},
      {byDateListSql(DiastolicMaximumList, "2", 80, "01/01/2002", "12/31/2002"), "bloodpresure_zone_diastolic_day"},
      {byDateListSql(DiastolicList, "2", 80, "01/01/2001", "12/31/9999"), "bloodpresure_zone_diastolic_day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::string plan;
    for (const auto& row : db.rows("EXPLAIN QUERY PLAN " + c.sql)) plan += row.back().toString() + "\n";
    EXPECT_NE(plan.find(std::string("SEARCH bloodpresure USING INDEX ") + c.index + " ("), std::string::npos) << plan;
    EXPECT_EQ(plan.find("bloodpresure_zone_number"), std::string::npos) << plan;
  }
}

}  // namespace
