/*
 * Computes a zone's average and extreme reading from the statistics grid's cells, read through
 * Grid. allRows and spanRows build the RowRange that ReadingAverage and ReadingExtreme both walk;
 * a span range also requires each counted row's date to read. readingAt turns one row into a
 * Reading. ReadingExtreme checks a row's value cell alone first and calls readingAt only for a row
 * that would take the lead.
 */
#include "statistics/Compute.h"

namespace statistics {
namespace {

// Goes through Grid::Day, so a grid that keeps the last date text parses a run of same-date rows
// once.
bool datedRow(const Grid& grid, long row) { return grid.Day(row, DateColumn).has_value(); }

// The rows of a range in the order an extreme search meets them.
template <class Visit>
void forEachRow(const RowRange& range, Visit visit) {
  // Over all readings with at least two rows, row first + 1 is met before row first: first 1, last
  // 3 visits 2, 1, 3; a single row or a span runs in order.
  if (!range.span && range.last >= range.first + 1) {
    visit(range.first + 1);
    visit(range.first);
    for (long row = range.first + 2; row <= range.last; ++row) visit(row);
  } else {
    for (long row = range.first; row <= range.last; ++row) visit(row);
  }
}

}  // namespace

// Row 0 is the header; a grid holding only the header gives first 1, last 0, an empty range every
// loop skips.
RowRange allRows(const Grid& grid) { return {1, grid.Rows() - 1, false}; }
RowRange spanRows(long newest, long oldest) { return {newest, oldest, true}; }

std::optional<Reading> readingAt(const Grid& grid, long row, bool needsDate) {
  const auto systolic = grid.Number(row, SystolicColumn);
  const auto diastolic = grid.Number(row, DiastolicColumn);
  const auto pulse = grid.Number(row, PulseColumn);
  // A value cell that does not convert drops the whole row.
  if (!systolic || !diastolic || !pulse) return std::nullopt;
  Reading reading;
  reading.row = row;
  reading.date = grid.TextMatrix(row, DateColumn);
  // Only a span asks for the date check.
  if (needsDate && !cellDay(reading.date)) return std::nullopt;
  reading.time = grid.TextMatrix(row, TimeColumn);
  reading.systolic = *systolic;
  reading.diastolic = *diastolic;
  reading.pulse = *pulse;
  return reading;
}

std::int16_t valueOf(const Reading& reading, int valueColumn) {
  return valueColumn == SystolicColumn ? reading.systolic : reading.diastolic;
}

std::optional<Averages> ReadingAverage(const Grid& grid, const RowRange& range) {
  Averages sums;
  // 64-bit sums of 16-bit values do not overflow for any row count a grid holds.
  std::int64_t count = 0;
  for (long row = range.first; row <= range.last; ++row) {
    const auto systolic = grid.Number(row, SystolicColumn);
    const auto diastolic = grid.Number(row, DiastolicColumn);
    const auto pulse = grid.Number(row, PulseColumn);
    if (!systolic || !diastolic || !pulse) continue;
    if (range.span && !datedRow(grid, row)) continue;
    sums.systolic += *systolic;
    sums.diastolic += *diastolic;
    sums.pulse += *pulse;
    ++count;
  }
  if (count == 0) return std::nullopt;
  // Integer division truncates toward zero: sums 250 over a count of 2 give 125, and -3 over 2
  // gives -1.
  return Averages{sums.systolic / count, sums.diastolic / count, sums.pulse / count};
}

std::optional<Reading> ReadingExtreme(const Grid& grid, const RowRange& range, int valueColumn, Extreme extreme) {
  std::optional<Reading> leading;
  forEachRow(range, [&](long row) {
    if (leading) {
      // Only a row that would lead is read whole.
      const auto candidate = grid.Number(row, valueColumn);
      // A row whose value cell does not convert is passed over while a lead exists.
      if (!candidate) return;
      const std::int16_t lead = valueOf(*leading, valueColumn);
      // An equal value is rejected, so the first met of equal values keeps the lead.
      if (extreme == Extreme::Maximum ? *candidate <= lead : *candidate >= lead) return;
    }
    // With no lead yet or a better value the row is read whole; if it is no reading, the lead
    // stays.
    if (auto reading = readingAt(grid, row, range.span)) leading = std::move(reading);
  });
  return leading;
}

}  // namespace statistics
