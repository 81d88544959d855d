// The result lists' SQL texts, byte for byte.
#include <gtest/gtest.h>

#include "statistics/ListSql.h"

namespace {

using namespace statistics;

// The zone is passed as text and the value as an int that is printed as is, including -5.
TEST(ListSql, JoinsThePiecesOfEachListExactly) {
  struct Case {
    const char* name;
    std::string sql, expected;
  };
  // The tails differ only in blanks. Maximum-diastolic all-data texts have two blanks before WHERE
  // and no blank before ", `Time`", and its by-date texts put a blank before the span's closing
  // parenthesis.
  const Case cases[] = {
      {"systolic, all data", allDataListSql(SystolicList, "1", 152),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '1' ) AND "
       "( Systolic1 = '152' ) ORDER BY `Number`desc, `Date`desc , `Time`desc "},
      {"systolic, by date", byDateListSql(SystolicList, "2", 98, "01/09/2007", "12/25/2007"),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '2' ) AND "
       "( Systolic1 = '98' ) AND ( Date1 Between #01/09/2007# AND #12/25/2007#) ORDER BY `Number`desc, `Date`desc, "
       "`Time`desc "},
      {"diastolic maximum of layouts 1 and 2, all data", allDataListSql(DiastolicMaximumList, "1", 85),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1  WHERE ( Remark = '1' ) AND "
       "( Diastolic1 = '85' ) ORDER BY `Number`desc, `Date`desc, `Time`desc "},
      {"diastolic maximum of layouts 1 and 2, by date",
       byDateListSql(DiastolicMaximumList, "3", 85, "03/05/2004", "03/06/2004"),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '3' ) AND "
       "( Diastolic1 = '85' ) AND ( Date1 Between #03/05/2004# AND #03/06/2004# ) ORDER BY `Number`desc, "
       "`Date`desc, `Time`desc "},
      {"other diastolic lists, all data", allDataListSql(DiastolicList, "1", 60),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '1' ) AND "
       "( Diastolic1 = '60' ) ORDER BY `Number`desc, `Date`desc , `Time`desc "},
      {"other diastolic lists, by date", byDateListSql(DiastolicList, "1", -5, "03/05/2004", "03/06/2004"),
       "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '1' ) AND "
       "( Diastolic1 = '-5' ) AND ( Date1 Between #03/05/2004# AND #03/06/2004#) ORDER BY `Number`desc, "
       "`Date`desc, `Time`desc "},
  };
  // The dates go into the #...# brackets unchanged, in the order they are passed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sql, c.expected);
  }
}

}  // namespace
