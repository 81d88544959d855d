#pragma once
// The statistics grid as the statistics read it, and how they read its
// cells. The grid lists a zone's readings newest date first: row 0 is the
// header, rows 1 to Rows() - 1 are readings.
//
// A cell that does not convert (an empty or non-numeric value, a value
// outside the 16-bit signed range, a date cell that is no date) gives no
// value: the statistics leave its row out rather than fail on it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/Variant.h"
#include "texts/SqlTexts.h"

namespace statistics {

// Columns of the statistics grid that the statistics read: where the
// statistics texts put these fields.
constexpr int DateColumn = sql::gridColumn(sql::StatisticsFields.date);
constexpr int TimeColumn = sql::gridColumn(sql::StatisticsFields.time);
constexpr int SystolicColumn = sql::gridColumn(sql::StatisticsFields.systolic);
constexpr int DiastolicColumn = sql::gridColumn(sql::StatisticsFields.diastolic);
constexpr int PulseColumn = sql::gridColumn(sql::StatisticsFields.pulse);

// A value cell as a whole number: a decimal text (blanks around it, a sign
// and a fraction allowed), rounded half to even.
std::optional<std::int16_t> cellNumber(std::string_view text);

// A date cell as its calendar day (whole days of com::DateValue). The grid
// writes dates as "mm/dd/yyyy".
std::optional<long> cellDay(std::string_view text);

class Grid {
 public:
  virtual ~Grid() = default;
  // Reading rows plus the header row.
  virtual long Rows() const = 0;
  virtual std::string TextMatrix(long row, int column) const = 0;
  // A value cell's number and a date cell's day, as cellNumber and cellDay
  // read its TextMatrix; the statistics read every row through these. A
  // grid that can reach its cells' texts without copying them answers
  // faster, with the same answers.
  virtual std::optional<std::int16_t> Number(long row, int column) const {
    return cellNumber(TextMatrix(row, column));
  }
  virtual std::optional<long> Day(long row, int column) const { return cellDay(TextMatrix(row, column)); }
};

// The calendar day of a date with a time of day.
long dayOf(com::DateValue value);

// "mm/dd/yyyy": month and day of two digits, the year as its number, no
// time of day. The form of a day in the result lists' SQL texts.
std::string JetDateText(com::DateValue value);

}  // namespace statistics
