#pragma once
// The chart window's logic that needs no window: the visible x range for a
// count, the hour lists and the period they give, the value of a cell and
// the record under the cursor.
//
// Positions, counts and ranges are 32-bit, so a zone of more than 32,767
// readings draws like a small one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace views::chart {

// ---- Visible x range -----------------------------------------------------------

// What ChartXRange sets for a count n. R is the multiple of 5 above n.
struct XRange {
  double extent = 10.1;          // XExtent (XStart is always 0)
  bool setsScroll = false;       // the scroll bar's value := scrollValue
  std::int32_t scrollValue = 0;  // R - 10: the value whose Change gives the extent R
  bool setsLimits = false;       // XLimits := limits, the scroll bar's maximum := scrollValue
  std::int32_t limits = 0;       // R
};

// fullForm: the load's and "Show All Readings"' form, whose third branch
// (n from 101 up) also sets the limits; without it such n take branch two.
XRange xRange(std::int32_t n, bool fullForm);

// ---- Hour lists and the period ---------------------------------------------------

// The from-hour list ("12 AM", "  1 AM" .. "11 AM", "12 PM", "  1 PM" ..
// "11 PM") and the to-hour list (the same from "  1 AM", with "12 AM" last).
std::vector<std::string> fromHourItems();
std::vector<std::string> toHourItems();
inline constexpr const char* FromHourShown = "12 AM";
inline constexpr const char* ToHourShown = "  1 AM";

// The hour of the day an item names (0 to 23, leading blanks ignored), or
// nothing for a text that names no hour.
std::optional<int> hourValue(const std::string& item);

// A period of the day in minutes after midnight, both ends included.
struct Period {
  std::int32_t start = 0, end = 0;
  bool operator==(const Period&) const = default;
};
// The period from the from item's hour to the to item's hour, the to item
// "12 AM" standing for the end of the day (1440); nothing when the range is
// wrong: its start not below its end (no range across midnight), or an item
// that names no hour.
std::optional<Period> period(const std::string& fromItem, const std::string& toItem);

// ---- Values and positions -------------------------------------------------------

// The value a cell's text plots: the text read as one number (as a
// position box reads it), and finite; nothing for any other text.
std::optional<double> chartValue(std::string_view text);

struct BoxPoint {
  double x, y;
  bool operator==(const BoxPoint&) const = default;
};
// A lone reading's value v drawn as a narrow closed box at x = 1 to 1.05,
// from v - 1 to v + 1.
std::array<BoxPoint, 5> singleReadingBox(double v);

// The position of the record under the cursor at x in a view of k >= 1
// readings: the nearest whole position (a half to the even one), within
// 1 .. k.
std::int32_t cursorRecord(double x, std::int32_t k);

}  // namespace views::chart
