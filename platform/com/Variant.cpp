/*
 * Conversions for the Variant value and the date helpers they rest on. A date is a serial day
 * count with the time of day as its fraction; civil-day arithmetic counted from 1970-01-01 and
 * shifted by kEpochOffset turns it into year, month and day and back. Texts parse as
 * year-month-day, or as month/day/year with an optional 12- or 24-hour time. Texts that are not
 * numbers, and Null, raise a type mismatch when read as numbers.
 */
#include "com/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>

#include "com/Err.h"

namespace com {
namespace {

// Days from the civil date to 1970-01-01 (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting the year from March puts the leap day last, so the day-of-year formula needs no leap
  // test; January and February count as months of the year before.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days; subtracting 399 makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months counted from March: (153 * mp + 2) / 5 is the day a month starts, so March 1 gives 0
  // and January (mp 10) starts at day 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Year within the era, with the leap days of every 4, 100 and 400 years taken out, so the last
  // day of a leap cycle stays in its own year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp 0..9 are March to December; 10 and 11 are January and February, which belong to the next
  // year, hence the m <= 2 below.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// So makeDate(1970, 1, 1) gives serial 25569.
constexpr int64_t kEpochOffset = 25569;  // 1899-12-30 to 1970-01-01 in days

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Only a whole number after trimming counts: trailing characters, NaN or infinity fail, so "12abc"
// is not numeric.
bool parseNumber(const std::string& text, double& out) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

[[noreturn]] void mismatch() { raise(err::TypeMismatch); }

}  // namespace

bool isValidCalendarDate(int year, int month, int day) {
  // Years outside 100..9999 are refused, so every accepted year has three or four digits.
  if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int limit = days[month - 1];
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && leap) limit = 29;
  return day <= limit;
}

DateValue makeDate(int year, int month, int day, int hour, int minute, int second) {
  const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
  // Time of day as a fraction of 86400 seconds: 6:00:00 adds 0.25.
  const double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return DateValue{static_cast<double>(days) + frac};
}

DateParts splitDate(DateValue d) {
  DateParts p;
  const double whole = std::floor(d.serial);
  // Rounding to the second can give 86400 just before midnight; that case moves to 0:00 of the
  // next day.
  int64_t secs = std::llround((d.serial - whole) * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  if (secs >= 86400) {
    secs -= 86400;
    ++days;
  }
  civilFromDays(days - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>((secs % 3600) / 60);
  p.second = static_cast<int>(secs % 60);
  return p;
}

std::string dateText(DateValue d) {
  const DateParts p = splitDate(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.month, p.day, p.year);
  return buf;
}

std::optional<int> parseTimeOfDay(const std::string& text) {
  std::string t = trim(text);
  int hour = 0, minute = 0, second = 0;
  char ampm[4] = {0};
  int n = 0;
  // Three shapes are tried, longest first; %n compared with the length refuses any trailing text.
  if (std::sscanf(t.c_str(), "%d:%d:%d %3s%n", &hour, &minute, &second, ampm, &n) == 4 && n == static_cast<int>(t.size())) {
  } else if (std::sscanf(t.c_str(), "%d:%d %3s%n", &hour, &minute, ampm, &n) == 3 && n == static_cast<int>(t.size())) {
  } else if (std::sscanf(t.c_str(), "%d:%d%n", &hour, &minute, &n) == 2 && n == static_cast<int>(t.size())) {
    ampm[0] = 0;
  } else {
    return std::nullopt;
  }
  if (minute < 0 || minute > 59 || second < 0 || second > 59 || hour < 0) return std::nullopt;
  std::string suffix = ampm;
  for (auto& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // 12 AM becomes hour 0 and 12 PM hour 12; for example 1:30 PM gives 13 * 60 + 30 = 810.
  if (suffix == "AM" || suffix == "PM") {
    if (hour > 12) return std::nullopt;
    if (hour == 12) hour = 0;
    if (suffix == "PM") hour += 12;
  } else if (!suffix.empty() || hour > 23) {
    return std::nullopt;
  }
  // Minutes since midnight; any seconds read are dropped.
  return hour * 60 + minute;
}

std::optional<DateValue> parseDate(const std::string& text) {
  const std::string t = trim(text);
  int y = 0, m = 0, d = 0, n = 0;
  // Year-month-day is tried first and must span the whole text.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &n) == 3 && n == static_cast<int>(t.size())) {
    if (!isValidCalendarDate(y, m, d)) return std::nullopt;
    return makeDate(y, m, d);
  }
  // Month/day/year; text after the year must be a time of day, and only its hours and minutes
  // reach the date.
  if (std::sscanf(t.c_str(), "%2d/%2d/%4d%n", &m, &d, &y, &n) == 3) {
    if (!isValidCalendarDate(y, m, d)) return std::nullopt;
    if (n == static_cast<int>(t.size())) return makeDate(y, m, d);
    const auto minutes = parseTimeOfDay(t.substr(static_cast<size_t>(n)));
    if (!minutes) return std::nullopt;
    return makeDate(y, m, d, *minutes / 60, *minutes % 60);
  }
  return std::nullopt;
}

bool Variant::isNumeric() const {
  switch (type()) {
    case Type::Integer:
    case Type::Double:
    case Type::Bool:
      return true;
    case Type::String: {
      double d;
      return parseNumber(*stringIf(), d);
    }
    default:
      return false;
  }
}

std::string Variant::toString() const {
  switch (type()) {
    case Type::Empty:
    case Type::Null:
      return {};
    case Type::Bool:
      return *boolIf() ? "True" : "False";
    case Type::Integer:
      return std::to_string(*integerIf());
    case Type::Double: {
      const double d = *doubleIf();
      // Whole values below 1e15 print with no decimal point, so 3.0 gives "3"; others use 15
      // significant digits.
      if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return buf;
    }
    case Type::Date: {
      const DateParts p = splitDate(*dateIf());
      std::string s = dateText(*dateIf());
      if (p.hour || p.minute || p.second) {
        char buf[32];
        // 12-hour clock: hour 0 shows as 12 AM and hour 13 as 1 PM; a date at midnight shows
        // without a time.
        const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        std::snprintf(buf, sizeof buf, " %d:%02d:%02d %s", h12, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
        s += buf;
      }
      return s;
    }
    case Type::String:
      return *stringIf();
  }
  return {};
}

double Variant::toDouble() const {
  switch (type()) {
    case Type::Empty:
      return 0;
    case Type::Bool:
      // True converts to -1 and False to 0.
      return *boolIf() ? -1 : 0;
    case Type::Integer:
      return static_cast<double>(*integerIf());
    case Type::Double:
      return *doubleIf();
    case Type::Date:
      return dateIf()->serial;
    case Type::String: {
      double d;
      if (parseNumber(*stringIf(), d)) return d;
      // A text that is not a number raises a type mismatch, and so does Null below.
      mismatch();
    }
    case Type::Null:
      break;
  }
  mismatch();
}

int64_t Variant::toInteger() const {
  if (const int64_t* i = integerIf()) return *i;
  // For example 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int64_t>(std::nearbyint(toDouble()));  // default rounding: half to even
}

// Empty equals Empty, an empty text or a numeric zero; Null equals nothing, not even Null. Two
// texts compare exactly, so "1" and "1.0" differ, but a numeric text against a number compares by
// value, so "1" equals 1. Anything else compares by its text form.
bool looseEquals(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  auto blank = [](const Variant& v) { return v.isEmpty(); };
  if (blank(a) && blank(b)) return true;
  const bool aText = a.type() == T::String, bText = b.type() == T::String;
  if (blank(a)) return bText ? b.stringIf()->empty() : (b.isNumeric() && b.toDouble() == 0);
  if (blank(b)) return aText ? a.stringIf()->empty() : (a.isNumeric() && a.toDouble() == 0);
  if (a.isNull() || b.isNull()) return false;
  if (aText && bText) return *a.stringIf() == *b.stringIf();
  if (a.isNumeric() && b.isNumeric()) return a.toDouble() == b.toDouble();
  return a.toString() == b.toString();
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx); malformed sequences are not
// checked.
size_t characterCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace com
