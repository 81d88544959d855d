#include "statistics/DateSpan.h"

#include <optional>

namespace statistics {
namespace {

// The first row, from start on in steps of step (+1 or -1), whose date
// reads and passes the test.
template <class Test>
std::optional<long> firstDatedRow(const Grid& grid, long start, long step, Test test) {
  const long last = grid.Rows() - 1;
  for (long row = start; row >= 1 && row <= last; row += step) {
    const auto day = grid.Day(row, DateColumn);
    if (day && test(*day)) return row;
  }
  return std::nullopt;
}

}  // namespace

DateSpanResult DateSpan(const Grid& grid, com::DateValue from, com::DateValue to) {
  DateSpanResult result;
  if (from.serial > to.serial) {
    result.outcome = SpanOutcome::DatesReversed;
    return result;
  }
  result.fromText = JetDateText(from);
  result.toText = JetDateText(to);
  const long fromDay = dayOf(from), toDay = dayOf(to);

  // The first date: from the oldest reading up, the first on or after the
  // from day. Its row is the oldest reading of that date, since every row
  // below it lies before the from day.
  const auto oldest = firstDatedRow(grid, grid.Rows() - 1, -1, [fromDay](long day) { return day >= fromDay; });
  // The last date: from the newest reading down, the first on or before
  // the to day; likewise the newest reading of that date.
  const auto newest = firstDatedRow(grid, 1, 1, [toDay](long day) { return day <= toDay; });
  if (!oldest || !newest) return result;
  result.oldest = *oldest;
  result.newest = *newest;

  // Readings on both sides of the two days but none between them.
  if (result.oldest < result.newest) return result;
  result.outcome = SpanOutcome::Span;
  return result;
}

}  // namespace statistics
