// The average and the extreme reading over a grid's rows.
#include <gtest/gtest.h>

#include "GridFixture.h"
#include "statistics/Compute.h"

namespace {

using statistics::allRows;
using statistics::Extreme;
using statistics::ReadingAverage;
using statistics::ReadingExtreme;
using statistics::spanRows;
using statistics::SystolicColumn;

// Gives every row a readable date by default, so span ranges do not skip it.
GridRow row(std::string systolic, std::string diastolic, std::string pulse, std::string date = "01/02/2024") {
  GridRow r;
  r.systolic = std::move(systolic);
  r.diastolic = std::move(diastolic);
  r.pulse = std::move(pulse);
  r.date = std::move(date);
  return r;
}

TEST(ReadingAverage, TruncatesTheExactAverageOfTheReadableRows) {
  struct Case {
    const char* name;
    std::vector<GridRow> rows;
    std::int64_t systolic, diastolic, pulse;
  };
  // In "never rounded up", (122+122+124)/3 = 122.67 gives 122. In the left-out case only rows 1
  // and 3 count: (120+130)/2 = 125, 85 and 75.
  const Case cases[] = {
      {"halves are cut", {row("120", "080", "70"), row("125", "085", "75")}, 122, 82, 72},
      {"never rounded up", {row("122", "080", "70"), row("122", "080", "70"), row("124", "081", "72")}, 122, 80, 70},
      {"one reading", {row("098", "060", "9")}, 98, 60, 9},
      {"a row with a cell that does not convert is left out whole",
       {row("120", "080", "70"), row("", "085", "75"), row("130", "090", "80"), row("200", "100", "x")},
       125, 85, 75},
      {"a value out of the 16-bit range", {row("120", "080", "70"), row("40000", "080", "70")}, 120, 80, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FixtureGrid grid(c.rows);
    const auto average = ReadingAverage(grid, allRows(grid));
    ASSERT_TRUE(average);
    EXPECT_EQ(average->systolic, c.systolic);
    EXPECT_EQ(average->diastolic, c.diastolic);
    EXPECT_EQ(average->pulse, c.pulse);
  }
}

TEST(ReadingAverage, SpanRowsWithoutADateAreLeftOut) {
  const FixtureGrid grid({row("100", "060", "60"), row("200", "100", "90", ""), row("110", "070", "62"),
                          row("150", "090", "80")});
  // spanRows(1, 3) covers rows 1 to 3, so the 150 row is outside. Row 2 has no date, which leaves
  // (100+110)/2 = 105, (60+70)/2 = 65 and (60+62)/2 = 61.
  const auto average = ReadingAverage(grid, spanRows(1, 3));
  ASSERT_TRUE(average);
  EXPECT_EQ(average->systolic, 105);
  EXPECT_EQ(average->diastolic, 65);
  EXPECT_EQ(average->pulse, 61);
}

TEST(ReadingAverage, NothingWhenNoRowIsReadable) {
  const FixtureGrid grid({row("abc", "080", "70"), row("120", "", "70")});
  EXPECT_EQ(ReadingAverage(grid, allRows(grid)), std::nullopt);
  // An empty grid also gives no average rather than a division by zero.
  EXPECT_EQ(ReadingAverage(FixtureGrid(), allRows(FixtureGrid())), std::nullopt);
}

TEST(ReadingAverage, CountsAndSumsPastSixteenBits) {
  std::vector<GridRow> rows(40000, row("301", "200", "99"));
  rows.push_back(row("341", "240", "139"));
  const FixtureGrid grid(rows);
  // There are 40001 rows; the systolic sum is 301*40000+341 = 12,040,341, more than a 16-bit count
  // or sum can hold.
  const auto average = ReadingAverage(grid, allRows(grid));
  ASSERT_TRUE(average);
  EXPECT_EQ(average->systolic, 301);  // 301.001 truncated
  EXPECT_EQ(average->diastolic, 200);
  EXPECT_EQ(average->pulse, 99);
}

// The leading row's number, or 0 when there is none.
long leadingRow(const std::vector<std::string>& values, Extreme extreme, bool span = false) {
  const FixtureGrid grid = systolicGrid(values);
  // A span runs from row 1 to the last row, which is grid.Rows() - 1.
  const auto range = span ? spanRows(1, grid.Rows() - 1) : allRows(grid);
  const auto leading = ReadingExtreme(grid, range, SystolicColumn, extreme);
  return leading ? leading->row : 0;
}

TEST(ReadingExtreme, KeepsTheFirstRowMetWithTheExtremeValue) {
  struct Case {
    std::vector<std::string> values;
    Extreme extreme;
    bool span;
    long row;
  };
  // A later row takes the lead only with a strictly greater or smaller value, so a tie stays with
  // whichever row the order met first.
  const Case cases[] = {
      // All data: row 2 is met first, then row 1, then the others.
      {{"120", "150", "150"}, Extreme::Maximum, false, 2},
      {{"150", "150", "120"}, Extreme::Maximum, false, 2},
      {{"150", "120", "150"}, Extreme::Maximum, false, 1},
      {{"110", "130", "110"}, Extreme::Minimum, false, 1},
      {{"110", "110", "090"}, Extreme::Minimum, false, 3},
      {{"130", "120", "110", "110"}, Extreme::Minimum, false, 3},
      // Numbers, not texts.
      {{"099", "120"}, Extreme::Maximum, false, 2},
      {{"100", "99"}, Extreme::Maximum, false, 1},
      {{"100", "99"}, Extreme::Minimum, false, 2},
      {{"12.5", "12.4"}, Extreme::Maximum, false, 2},  // 12 and 12: row 2 leads from the start
      // A span is met newest first.
      {{"150", "150", "120"}, Extreme::Maximum, true, 1},
      {{"130", "150", "150"}, Extreme::Maximum, true, 2},
      {{"110", "090", "090"}, Extreme::Minimum, true, 2},
      // Rows that do not convert never lead; the search starts at the first
      // readable row in its order.
      {{"120", "x", "150"}, Extreme::Maximum, false, 3},
      {{"150", "", "150"}, Extreme::Maximum, false, 1},
      {{"120", "40000", "110"}, Extreme::Maximum, false, 1},
      {{"x", "y"}, Extreme::Maximum, false, 0},
      {{"x", "y"}, Extreme::Minimum, true, 0},
      {{"130"}, Extreme::Minimum, false, 1},
  };
  // The trace names the values, the extreme and whether a span was used.
  for (const Case& c : cases) {
    std::string values;
    for (const auto& v : c.values) values += v + " ";
    SCOPED_TRACE(values + (c.extreme == Extreme::Maximum ? "max" : "min") + (c.span ? " span" : " all"));
    EXPECT_EQ(leadingRow(c.values, c.extreme, c.span), c.row);
  }
}

TEST(ReadingExtreme, TakesTheLeadingRowWholeAndSkipsRowsWithAnyBadValue) {
  const FixtureGrid grid({row("120", "080", "70"), row("190", "099", ""), row("150", "098", "71", "03/05/2024"),
                          row("140", "100", "72", "no date")});
  const auto leading = ReadingExtreme(grid, allRows(grid), SystolicColumn, Extreme::Maximum);
  ASSERT_TRUE(leading);
  // Row 2's 190 cannot lead because its pulse is empty, so row 3's 150 leads and all of its cells
  // are returned.
  EXPECT_EQ(leading->row, 3);
  EXPECT_EQ(leading->date, "03/05/2024");
  EXPECT_EQ(leading->time, "8:05 AM");
  EXPECT_EQ(leading->systolic, 150);
  EXPECT_EQ(leading->diastolic, 98);
  EXPECT_EQ(leading->pulse, 71);

  // Over a span a row also needs its date; over all data it does not.
  const auto byDiastolic = ReadingExtreme(grid, allRows(grid), statistics::DiastolicColumn, Extreme::Maximum);
  ASSERT_TRUE(byDiastolic);
  // Row 4's text "no date" does not bar it over all data, and it leads with diastolic 100.
  EXPECT_EQ(byDiastolic->row, 4);
  EXPECT_EQ(byDiastolic->date, "no date");
  const auto inSpan = ReadingExtreme(grid, spanRows(1, 4), statistics::DiastolicColumn, Extreme::Maximum);
  ASSERT_TRUE(inSpan);
  // Inside a span, row 4's date does not read, so row 3's 98 leads; row 2's 99 is still skipped
  // for its empty pulse.
  EXPECT_EQ(inSpan->row, 3);
}

}  // namespace
