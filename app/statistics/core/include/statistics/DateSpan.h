#pragma once
// A from/to date pair turned into the run of statistics-grid rows that
// holds the readings from the from day to the to day, both included.

#include <string>

#include "com/Variant.h"
#include "statistics/Cells.h"

namespace statistics {

enum class SpanOutcome {
  DatesReversed,  // from is later than to (time of day included)
  NoData,         // no reading lies between the two days
  Span,           // rows newest to oldest
};

struct DateSpanResult {
  SpanOutcome outcome = SpanOutcome::NoData;
  // The span's rows, 1 <= newest <= oldest <= Rows() - 1: the newest
  // reading of its last day and the oldest reading of its first day.
  long newest = 0;
  long oldest = 0;
  // JetDateText of the two values.
  std::string fromText;
  std::string toText;
};

// Only calendar days count once the order of the two values is checked. A
// row whose date cell does not read as a date belongs to no span; the
// statistics over a span skip such rows inside it too.
DateSpanResult DateSpan(const Grid& grid, com::DateValue from, com::DateValue to);

}  // namespace statistics
