#pragma once
// The SQL texts of the result lists: every reading of a zone whose
// Systolic1 (or Diastolic1) text is the extreme value, over all data or
// between two days. The texts are joined from fixed pieces exactly as they
// stand, blanks included: the lists of different buttons differ in them.

#include <cstdint>
#include <string>

namespace statistics {

struct ListSqlPieces {
  const char* allDataHead;  // up to the zone
  const char* byDateHead;
  const char* valueTest;    // between the zone and the value
  const char* allDataTail;  // after the value
  const char* fromTest;     // after the value, up to the from day
  const char* toTest;       // between the two days
  const char* byDateTail;   // after the to day
};

// The systolic lists of every button.
extern const ListSqlPieces SystolicList;
// The diastolic maximum of the one- and two-zone layouts.
extern const ListSqlPieces DiastolicMaximumList;
// The diastolic maximum of the three-zone layout and every diastolic minimum.
extern const ListSqlPieces DiastolicList;

// zone: the zone's decimal text; value: written without leading zeros.
std::string allDataListSql(const ListSqlPieces& pieces, const std::string& zone, std::int16_t value);
// fromDay, toDay: JetDateText of the two picker values.
std::string byDateListSql(const ListSqlPieces& pieces, const std::string& zone, std::int16_t value,
                          const std::string& fromDay, const std::string& toDay);

}  // namespace statistics
