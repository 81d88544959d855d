#pragma once
// The average and the extreme reading of a zone, computed from the cell
// texts of its statistics grid.

#include <cstdint>
#include <optional>
#include <string>

#include "statistics/Cells.h"

namespace statistics {

// Which rows a statistic reads: all readings, or a date span's rows
// (newest to oldest), where a row whose date does not read is left out.
struct RowRange {
  long first = 1;
  long last = 0;
  bool span = false;
};
RowRange allRows(const Grid& grid);
RowRange spanRows(long newest, long oldest);

// A row's reading: only a row whose three value cells convert (and, where
// asked, whose date reads) is one.
struct Reading {
  long row = 0;
  std::string date;  // the cell texts, unchanged
  std::string time;
  std::int16_t systolic = 0;
  std::int16_t diastolic = 0;
  std::int16_t pulse = 0;
};
std::optional<Reading> readingAt(const Grid& grid, long row, bool needsDate = false);
// Its Systolic or Diastolic, by the grid column of the value.
std::int16_t valueOf(const Reading& reading, int valueColumn);

struct Averages {
  std::int64_t systolic = 0;
  std::int64_t diastolic = 0;
  std::int64_t pulse = 0;
};
// The exact sums over the readings of the range divided by their count,
// truncated toward zero; nothing when the range holds no reading.
std::optional<Averages> ReadingAverage(const Grid& grid, const RowRange& range);

enum class Extreme { Maximum, Minimum };

// The reading whose value in valueColumn is the greatest (or least); a row
// takes the lead only with a strictly better value. Over all readings the
// rows are met in the order row 2, row 1, row 3, row 4, ...: among equal
// values row 2 wins over row 1, otherwise the newest. Over a span they are
// met newest first. Nothing when the rows hold no reading.
std::optional<Reading> ReadingExtreme(const Grid& grid, const RowRange& range, int valueColumn, Extreme extreme);

}  // namespace statistics
