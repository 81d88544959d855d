#include "statistics/DateSpan.h"

#include <optional>

namespace statistics {

DateSpanResult DateSpan(const Grid& grid, com::DateValue from, com::DateValue to) {
  DateSpanResult result;
  if (from.serial > to.serial) {
    result.outcome = SpanOutcome::DatesReversed;
    return result;
  }
  result.fromText = JetDateText(from);
  result.toText = JetDateText(to);
  const long fromDay = dayOf(from), toDay = dayOf(to);
  const long last = grid.Rows() - 1;

  // The first date: from the oldest reading up, the first on or after the
  // from day. Its row is the oldest reading of that date, since every row
  // below it lies before the from day.
  std::optional<long> firstDate;
  for (long row = last; row >= 1; --row) {
    const auto day = cellDay(grid.TextMatrix(row, DateColumn));
    if (day && *day >= fromDay) {
      firstDate = day;
      result.oldest = row;
      break;
    }
  }
  if (!firstDate) return result;

  // The last date: from the newest reading down, the first on or before
  // the to day; likewise the newest reading of that date.
  std::optional<long> lastDate;
  for (long row = 1; row <= last; ++row) {
    const auto day = cellDay(grid.TextMatrix(row, DateColumn));
    if (day && *day <= toDay) {
      lastDate = day;
      result.newest = row;
      break;
    }
  }
  if (!lastDate) return result;

  // Readings on both sides of the two days but none between them.
  if (result.oldest < result.newest) return result;
  result.outcome = SpanOutcome::Span;
  return result;
}

}  // namespace statistics
