// How the statistics read the grid's cells and write a day.
#include <gtest/gtest.h>

#include "statistics/Cells.h"

namespace {

using statistics::cellDay;
using statistics::cellNumber;
using statistics::JetDateText;

// Halves round to even (120.5 to 120, 121.5 to 122, -2.5 to -2). The range is checked after
// rounding, so 32767.4 passes and 32767.5 is refused. Exponents, hex and inner spaces are refused.
TEST(CellNumber, ReadsDecimalTextsAsSixteenBitWholeNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> value;
  };
  const Case cases[] = {
      {"120", 120},       {"098", 98},        {" 98 ", 98},       {"+7", 7},         {"-12", -12},
      {"120.5", 120},     {"121.5", 122},     {"120.50", 120},    {"120.51", 121},   {"120.49", 120},
      {"-3.5", -4},       {"-2.5", -2},       {".5", 0},          {"1.5", 2},        {"5.", 5},
      {"32767", 32767},   {"-32768", -32768}, {"32767.4", 32767}, {"32767.5", {}},   {"-32769", {}},
      {"40000", {}},      {"99999999999999999999", {}},            {"", {}},          {"  ", {}},
      {".", {}},          {"-", {}},          {"abc", {}},        {"12a", {}},       {"1 2", {}},
      {"1e2", {}},        {"0x10", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cellNumber(c.text), c.value);
  }
}

TEST(CellDay, ReadsTheGridsDatesAndRefusesWhatIsNoDate) {
  // dayOf drops the time, so 17:30 gives the same day as a bare date.
  const long march5 = statistics::dayOf(com::makeDate(2004, 3, 5, 17, 30));
  EXPECT_EQ(cellDay("03/05/2004"), march5);
  EXPECT_EQ(cellDay("3/5/2004"), march5);
  EXPECT_EQ(cellDay("2004-03-05"), march5);
  EXPECT_EQ(cellDay("03/06/2004"), march5 + 1);
  EXPECT_EQ(cellDay("02/29/2024"), statistics::dayOf(com::makeDate(2024, 2, 29)));
  // Refused inputs are an impossible month or day, February 29 in a non-leap year, month zero,
  // plain words and dashed month-first text. Only month/day/year with slashes and ISO
  // year-month-day are read.
  for (const char* bad : {"", "13/45/2024", "02/30/2024", "02/29/2023", "00/10/2024", "yesterday", "03-05-2004"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(cellDay(bad), std::nullopt);
  }
}

TEST(JetDateText, WritesTwoDigitMonthAndDayWithoutTheTime) {
  // The time is dropped, not rounded: 23:59:59 still writes January 9.
  EXPECT_EQ(JetDateText(com::makeDate(2007, 1, 9, 23, 59, 59)), "01/09/2007");
  EXPECT_EQ(JetDateText(com::makeDate(2007, 12, 25)), "12/25/2007");
  EXPECT_EQ(JetDateText(com::makeDate(2004, 3, 5, 10, 0)), "03/05/2004");
}

}  // namespace
