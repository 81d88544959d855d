// A from/to pair of picker values resolved to rows of the statistics grid.
#include <gtest/gtest.h>

#include "GridFixture.h"
#include "statistics/DateSpan.h"

namespace {

using statistics::DateSpan;
using statistics::SpanOutcome;

// Only the date cell is set; the other cells keep GridRow's defaults.
FixtureGrid datedGrid(const std::vector<std::string>& dates) {
  std::vector<GridRow> rows;
  for (const std::string& d : dates) {
    GridRow r;
    r.date = d;
    rows.push_back(r);
  }
  return FixtureGrid(rows);
}

// The default time is noon, so only the cases that pass a time depend on the time of day.
com::DateValue at(int month, int day, int hour = 12, int minute = 0) { return com::makeDate(2024, month, day, hour, minute); }

TEST(DateSpan, ResolvesTheRowsOfTheDaysFromTheFromDayToTheToDay) {
  // Newest first; two readings on March 10 and on March 5.
  const FixtureGrid grid = datedGrid({"03/10/2024", "03/10/2024", "03/08/2024", "03/05/2024", "03/05/2024", "03/01/2024"});
  struct Case {
    const char* name;
    com::DateValue from, to;
    SpanOutcome outcome;
    long newest = 0, oldest = 0;
  };
  // Rows are numbered from 1 in newest-first order, so March 5 is rows 4 and 5.
  const Case cases[] = {
      {"one day with readings", at(3, 5), at(3, 5), SpanOutcome::Span, 4, 5},
      {"ends inclusive whatever the time", at(3, 5, 23, 59), at(3, 10, 0, 0), SpanOutcome::Span, 1, 5},
      {"inner days", at(3, 2), at(3, 9), SpanOutcome::Span, 3, 5},
      {"every reading", at(1, 1), at(12, 31), SpanOutcome::Span, 1, 6},
      {"a day without readings between others", at(3, 7), at(3, 7), SpanOutcome::NoData},
      {"days between two readings", at(3, 6), at(3, 7), SpanOutcome::NoData},
      {"before the oldest", at(2, 1), at(2, 29), SpanOutcome::NoData},
      {"after the newest", at(3, 11), at(4, 1), SpanOutcome::NoData},
      {"equal values pass", at(3, 8, 9), at(3, 8, 9), SpanOutcome::Span, 3, 3},
      {"from later by its time of day", at(3, 8, 10), at(3, 8, 9), SpanOutcome::DatesReversed},
      {"from a day later", at(3, 9), at(3, 8), SpanOutcome::DatesReversed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto span = DateSpan(grid, c.from, c.to);
    EXPECT_EQ(span.outcome, c.outcome);
    // newest and oldest are checked only when a span was found.
    if (c.outcome != SpanOutcome::Span) continue;
    EXPECT_EQ(span.newest, c.newest);
    EXPECT_EQ(span.oldest, c.oldest);
  }
}

TEST(DateSpan, HandsOnTheTwoDaysAsText) {
  // Both texts drop the time of day. The to day need not have a reading, because December 25 has
  // none.
  const auto span = DateSpan(datedGrid({"01/09/2024"}), at(1, 9, 22), at(12, 25, 1));
  ASSERT_EQ(span.outcome, SpanOutcome::Span);
  EXPECT_EQ(span.fromText, "01/09/2024");
  EXPECT_EQ(span.toText, "12/25/2024");
}

TEST(DateSpan, RowsWhoseDateDoesNotReadBelongToNoSpan) {
  // An empty date sorts last; a date that is no date can stand anywhere.
  const FixtureGrid grid = datedGrid({"03/10/2024", "13/45/2024", "03/05/2024", ""});
  // Row 2's date does not read and row 4 is empty, so the span runs from row 1 to row 3, skipping
  // both.
  auto span = DateSpan(grid, at(1, 1), at(12, 31));
  EXPECT_EQ(span.outcome, SpanOutcome::Span);
  EXPECT_EQ(span.newest, 1);
  EXPECT_EQ(span.oldest, 3);
  // A grid with no readable date gives no data, and so does an empty grid.
  EXPECT_EQ(DateSpan(datedGrid({"", "no date"}), at(1, 1), at(12, 31)).outcome, SpanOutcome::NoData);
  EXPECT_EQ(DateSpan(FixtureGrid(), at(1, 1), at(12, 31)).outcome, SpanOutcome::NoData);
}

}  // namespace
