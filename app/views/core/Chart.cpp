/*
 * Small helpers for the chart window, with no state shared between them. They cover the x-axis
 * range for n readings, the hour items of the from and to lists and their parsing into minutes of
 * the day, the reading of a cell's text as a value, the outline drawn for a single reading, and
 * turning a cursor's x into a record number.
 */
#include "views/Chart.h"

#include <cmath>
#include <cstdlib>

#include "views/Positions.h"

namespace views::chart {

XRange xRange(std::int32_t n, bool fullForm) {
  XRange range;
  if (n <= 10) return range;
  // R is the next multiple of 5 strictly above n: 23 gives 25 and scroll 15, while 25 gives 30.
  const std::int32_t R = n + 5 - n % 5;
  range.extent = R;
  range.setsScroll = true;
  range.scrollValue = R - 10;
  if (fullForm && n >= 101) {
    range.setsLimits = true;
    range.limits = R;
  }
  return range;
}

namespace {

std::string hourItem(int hour12, const char* half) {
  return (hour12 < 10 ? "  " : "") + std::to_string(hour12) + half;
}

}  // namespace

std::vector<std::string> fromHourItems() {
  std::vector<std::string> items{"12 AM"};
  for (int h = 1; h <= 11; ++h) items.push_back(hourItem(h, " AM"));
  items.push_back("12 PM");
  for (int h = 1; h <= 11; ++h) items.push_back(hourItem(h, " PM"));
  return items;
}

std::vector<std::string> toHourItems() {
  std::vector<std::string> items = fromHourItems();
  // The to list drops the leading midnight and ends with it, so there "12 AM" means the end of the
  // day.
  items.erase(items.begin());
  items.push_back("12 AM");
  return items;
}

std::optional<int> hourValue(const std::string& item) {
  const size_t digits = item.find_first_not_of(' ');
  if (digits == std::string::npos) return std::nullopt;
  const std::string rest = item.substr(digits);
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos || blank == 0 || blank > 2) return std::nullopt;
  const std::string number = rest.substr(0, blank), half = rest.substr(blank);
  // Digits only, with no leading zero, so "03 PM" is rejected.
  if (number.find_first_not_of("0123456789") != std::string::npos || number[0] == '0') return std::nullopt;
  const int hour = std::atoi(number.c_str());
  if (hour < 1 || hour > 12) return std::nullopt;
  // "12 AM" gives 0, "12 PM" gives 12 and "3 PM" gives 15.
  if (half == " AM") return hour % 12;
  if (half == " PM") return hour % 12 + 12;
  return std::nullopt;
}

std::optional<Period> period(const std::string& fromItem, const std::string& toItem) {
  const auto from = hourValue(fromItem), to = hourValue(toItem);
  if (!from || !to) return std::nullopt;
  Period p{*from * 60, *to * 60};
  // "11 PM" to "12 AM" becomes 1380..1440. An empty or backward period such as "3 PM" to "3 PM"
  // fails.
  if (toItem == "12 AM") p.end = 1440;
  if (p.start >= p.end) return std::nullopt;
  return p;
}

std::optional<double> chartValue(std::string_view text) {
  // Most cells hold a few plain digits ("120", "080"), perhaps between
  // blanks: their value is exact in a double, so it is summed here rather
  // than parsed as any number could be written.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t first = 0, end = text.size();
  while (first < end && blank(text[first])) ++first;
  while (end > first && blank(text[end - 1])) --end;
  // Up to 15 digits keep the sum within int64 and exact in a double. Longer or other text falls
  // through to numberValue.
  if (end > first && end - first <= 15) {
    std::int64_t whole = 0;
    size_t i = first;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) whole = whole * 10 + (text[i] - '0');
    if (i == end) return static_cast<double>(whole);
  }
  const auto value = numberValue(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::array<BoxPoint, 5> singleReadingBox(double v) {
  // A closed outline from x 1.0 to 1.05, spanning v-1 to v+1; the fifth point repeats the first.
  return {{{1.0, v - 1}, {1.0, v + 1}, {1.05, v + 1}, {1.05, v - 1}, {1.0, v - 1}}};
}

std::int32_t cursorRecord(double x, std::int32_t k) {
  // A NaN fails x > 1, so it maps to record 1. Values at or past k give k.
  if (k < 1 || !(x > 1)) return 1;  // not a number counts as the first
  if (x >= k) return k;
  return static_cast<std::int32_t>(roundPosition(x));
}

}  // namespace views::chart
