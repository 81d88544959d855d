// The chart window's logic without a window: the visible x range, the hour
// lists and the period they give, the value of a cell and the record under
// the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/Chart.h"

namespace {

namespace chart = views::chart;
using chart::Period;

TEST(ChartXRange, ExtentScrollValueAndLimitsForACount) {
  struct Case {
    std::int32_t n;
    bool full;
    double extent;
    bool scroll;
    std::int32_t value;
    bool limits;
  };
  const Case cases[] = {
      {1, true, 10.1, false, 0, false},    // an empty view
      {2, true, 10.1, false, 0, false},    // the lone reading's box
      {10, true, 10.1, false, 0, false},   // 9 readings
      {10, false, 10.1, false, 0, false},  // the last button on 10 readings
      {11, true, 15, true, 5, false},      // 10 readings, or the last button on 11
      {14, false, 15, true, 5, false},     // the last button on 14 readings
      {15, true, 20, true, 10, false},     // 14 readings
      {30, false, 35, true, 25, false},    // the last button on 30 readings
      {99, true, 100, true, 90, false},
      {100, true, 105, true, 95, false},   // 99 readings: above the design maximum of 90
      {101, true, 105, true, 95, true},    // 100 readings: the third branch
      {101, false, 105, true, 95, false},  // without it, branch two
      {121, false, 125, true, 115, false},
      {100001, true, 100005, true, 99995, true},  // beyond 16-bit positions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << (c.full ? " full" : ""));
    const chart::XRange r = chart::xRange(c.n, c.full);
    EXPECT_EQ(r.extent, c.extent);
    EXPECT_EQ(r.setsScroll, c.scroll);
    if (c.scroll) {
      EXPECT_EQ(r.scrollValue, c.value);
    }
    EXPECT_EQ(r.setsLimits, c.limits);
    if (c.limits) {
      EXPECT_EQ(r.limits, c.value + 10);
    }
  }
}

TEST(HourLists, TwentyFourPaddedItemsEachWithMidnightFirstAndLast) {
  const auto from = chart::fromHourItems(), to = chart::toHourItems();
  ASSERT_EQ(from.size(), 24u);
  ASSERT_EQ(to.size(), 24u);
  EXPECT_EQ(from.front(), "12 AM");
  EXPECT_EQ(from[1], "  1 AM");
  EXPECT_EQ(from[10], "10 AM");
  EXPECT_EQ(from[12], "12 PM");
  EXPECT_EQ(from[21], "  9 PM");
  EXPECT_EQ(from.back(), "11 PM");
  EXPECT_EQ(to.front(), chart::ToHourShown);
  EXPECT_EQ(to.back(), "12 AM");
  EXPECT_EQ(from.front(), chart::FromHourShown);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(chart::hourValue(from[h]), h) << from[h];
    EXPECT_EQ(chart::hourValue(to[h]), (h + 1) % 24) << to[h];
  }
  for (const char* text : {"", "  ", "0 AM", "13 PM", "12 am", "1", "01 AM", "1  AM", "x1 AM"})
    EXPECT_EQ(chart::hourValue(text), std::nullopt) << '"' << text << '"';
}

TEST(HourBounds, BothEndsIncludedAndNoRangeAcrossMidnight) {
  struct Case {
    const char *from, *to;
    std::optional<Period> period;
  };
  const Case cases[] = {
      {"12 AM", "12 AM", Period{0, 1440}},   // the whole day
      {"11 PM", "12 AM", Period{1380, 1440}},
      {"12 PM", "  1 PM", Period{720, 780}},
      {"12 AM", "  1 AM", Period{0, 60}},    // the lists as loaded
      {"  1 AM", "  1 AM", std::nullopt},    // equal bounds are a wrong range
      {"  1 PM", "12 PM", std::nullopt},     // reversed
      {"10 PM", "  2 AM", std::nullopt},     // across midnight
      {"", "  1 AM", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::period(c.from, c.to), c.period) << c.from << " to " << c.to;
}

TEST(ChartValue, ACellThatReadsAsOneFiniteNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {{"120", 120},         {"080", 80},          {" 72 ", 72},        {"98.5", 98.5},
                        {"", std::nullopt},   {"E1", std::nullopt}, {"5a", std::nullopt}, {"1 2", std::nullopt},
                        {"1e999", std::nullopt}, {"\t97", 97},     {"  ", std::nullopt}, {"-7", -7},
                        // plain digits up to 15 are summed, more are read as any number is
                        {"999999999999999", 999999999999999.0}, {"12345678901234567890", 12345678901234567890.0},
                        {"0000000000000000000042", 42}, {"&H10", 16}};
  for (const Case& c : cases) EXPECT_EQ(chart::chartValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(SingleReadingBox, AClosedBoxTwoUnitsHighAroundTheValue) {
  const auto box = chart::singleReadingBox(120);
  const std::array<chart::BoxPoint, 5> expected{{{1.0, 119}, {1.0, 121}, {1.05, 121}, {1.05, 119}, {1.0, 119}}};
  EXPECT_EQ(box, expected);
}

TEST(CursorRecord, NearestWholePositionWithinTheView) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    std::int32_t k, position;
  };
  const Case cases[] = {{7, 20, 7},     {7.4, 20, 7},   {7.6, 20, 8},  {7.5, 20, 8},  {6.5, 20, 6},
                        {0.2, 20, 1},   {-5, 20, 1},    {25, 20, 20},  {20.4, 20, 20}, {nan, 20, 1},
                        {3, 1, 1},      {50000.2, 100000, 50000},      {1e12, 100000, 100000}};
  for (const Case& c : cases) EXPECT_EQ(chart::cursorRecord(c.x, c.k), c.position) << c.x << " of " << c.k;
}

}  // namespace
