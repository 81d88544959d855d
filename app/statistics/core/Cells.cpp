#include "statistics/Cells.h"

#include <cstdio>

namespace statistics {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

std::optional<std::int16_t> cellNumber(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Whole part and fraction; anything beyond a 16-bit value is out of range
  // however many digits follow, so the whole part stops counting there.
  long whole = 0;
  size_t i = 0;
  bool anyDigit = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    anyDigit = true;
    if (whole <= 100000) whole = whole * 10 + (s[i] - '0');
  }
  // Compared with one half: below, exactly, or above.
  int half = -1;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const size_t fractionStart = i;
    for (; i < s.size() && isDigit(s[i]); ++i) anyDigit = true;
    const std::string_view fraction = s.substr(fractionStart, i - fractionStart);
    if (!fraction.empty()) {
      if (fraction[0] > '5') {
        half = 1;
      } else if (fraction[0] == '5') {
        half = fraction.find_first_not_of('0', 1) == std::string_view::npos ? 0 : 1;
      }
    }
  }
  if (!anyDigit || i != s.size()) return std::nullopt;
  if (half > 0 || (half == 0 && whole % 2 == 1)) ++whole;
  const long value = negative ? -whole : whole;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<long> cellDay(std::string_view text) {
  // The grid's own form first: it is what every cell holds.
  if (text.size() == 10 && text[2] == '/' && text[5] == '/' && isDigit(text[0]) && isDigit(text[1]) &&
      isDigit(text[3]) && isDigit(text[4]) && isDigit(text[6]) && isDigit(text[7]) && isDigit(text[8]) &&
      isDigit(text[9])) {
    const int month = twoDigits(text.data()), day = twoDigits(text.data() + 3);
    const int year = twoDigits(text.data() + 6) * 100 + twoDigits(text.data() + 8);
    if (!com::isValidCalendarDate(year, month, day)) return std::nullopt;
    return static_cast<long>(com::makeDate(year, month, day).serial);
  }
  if (const auto date = com::parseDate(std::string(text))) return dayOf(*date);
  return std::nullopt;
}

long dayOf(com::DateValue value) {
  // The day that JetDateText writes, so the scans and the SQL agree.
  const com::DateParts p = com::splitDate(value);
  return static_cast<long>(com::makeDate(p.year, p.month, p.day).serial);
}

std::string JetDateText(com::DateValue value) {
  const com::DateParts p = com::splitDate(value);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%d", p.month, p.day, p.year);
  return text;
}

}  // namespace statistics
