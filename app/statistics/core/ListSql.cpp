/*
 * Builds the result lists' SQL texts by joining fixed pieces: a head, the zone, a value test, the
 * value, then a tail. The by-date text puts the two days between # marks before its tail. The
 * three ListSqlPieces sets differ only in blanks.
 */
#include "statistics/ListSql.h"

namespace statistics {
namespace {

constexpr const char* Head =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1 WHERE ( Remark = '";
// Differs from Head only by a second blank before WHERE; only DiastolicMaximumList's all-data text
// uses it.
constexpr const char* HeadTwoBlanks =
    "SELECT `Number`, `Date`, `Time`, Systolic, Diastolic, Pulse FROM Bloodpresure1  WHERE ( Remark = '";
constexpr const char* SystolicTest = "' ) AND ( Systolic1 = '";
constexpr const char* DiastolicTest = "' ) AND ( Diastolic1 = '";
constexpr const char* AllDataTail = "' ) ORDER BY `Number`desc, `Date`desc , `Time`desc ";
// Differs from AllDataTail only in the blank before the comma after `Date`desc.
constexpr const char* AllDataTailClose = "' ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
constexpr const char* FromTest = "' ) AND ( Date1 Between #";
constexpr const char* ToTest = "# AND #";
constexpr const char* ByDateTail = "#) ORDER BY `Number`desc, `Date`desc, `Time`desc ";
// Adds a blank between the closing # and the parenthesis.
constexpr const char* ByDateTailSpaced = "# ) ORDER BY `Number`desc, `Date`desc, `Time`desc ";

}  // namespace

const ListSqlPieces SystolicList{Head, Head, SystolicTest, AllDataTail, FromTest, ToTest, ByDateTail};
const ListSqlPieces DiastolicMaximumList{HeadTwoBlanks, Head,   DiastolicTest,   AllDataTailClose,
                                         FromTest,      ToTest, ByDateTailSpaced};
const ListSqlPieces DiastolicList{Head, Head, DiastolicTest, AllDataTail, FromTest, ToTest, ByDateTail};

std::string allDataListSql(const ListSqlPieces& pieces, const std::string& zone, std::int16_t value) {
  // The zone and value land inside quotes as text: zone "3" and value 142 give "Remark = '3' ) AND
  // ( Systolic1 = '142' ) ORDER BY".
  return pieces.allDataHead + zone + pieces.valueTest + std::to_string(value) + pieces.allDataTail;
}

std::string byDateListSql(const ListSqlPieces& pieces, const std::string& zone, std::int16_t value,
                          const std::string& fromDay, const std::string& toDay) {
  // The day texts are inserted as given, so they must already be in JetDateText form.
  return pieces.byDateHead + zone + pieces.valueTest + std::to_string(value) + pieces.fromTest + fromDay +
         pieces.toTest + toDay + pieces.byDateTail;
}

}  // namespace statistics
