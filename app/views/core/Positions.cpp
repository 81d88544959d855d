#include "views/Positions.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "strings/TextIds.h"

namespace views {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && v < base ? v : -1;
}

// strtod in the "C" locale: the program's locale may use "," as its
// decimal point, the boxes never do.
double decimalValue(const std::string& text) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, cLocale);
}

// "&H" or "&O" digits from s[0]; end gets the index after the last digit,
// 0 when s does not start so.
double radixNumber(std::string_view s, size_t& end) {
  end = 0;
  if (s.size() < 2 || s[0] != '&') return 0;
  int base = 0;
  if (s[1] == 'H' || s[1] == 'h') base = 16;
  if (s[1] == 'O' || s[1] == 'o') base = 8;
  if (!base) return 0;
  uint64_t value = 0;
  bool overflow = false;
  size_t i = 2;
  for (; i < s.size(); ++i) {
    const int d = digitValue(s[i], base);
    if (d < 0) break;
    if (!overflow) value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFull) overflow = true;
  }
  if (i == 2) return 0;  // no digit
  end = i;
  if (overflow) return std::numeric_limits<double>::infinity();
  // As the language reads such literals: four hex digits are a 16-bit
  // integer, eight a 32-bit one.
  if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The longest decimal number at the start of s (no blanks in it): sign,
// digits with at most one ".", exponent. end gets the index after it, 0
// when s does not start with a number.
double decimalNumber(std::string_view s, size_t& end) {
  end = 0;
  size_t i = 0;
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    text += s[i];
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    const size_t first = j;
    while (j < s.size() && isDigit(s[j])) exponent += s[j++];
    if (j > first) {
      text += exponent;
      i = j;
    }
  }
  end = i;
  return decimalValue(text);
}

// The number at the start of s; end as above.
double numberAt(std::string_view s, size_t& end) {
  if (!s.empty() && s[0] == '&') return radixNumber(s, end);
  return decimalNumber(s, end);
}

size_t characterCount(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

double leadingNumber(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') compact += c;
  size_t end = 0;
  const double value = numberAt(compact, end);
  return end ? value : 0;
}

std::optional<double> numberValue(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view s = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  size_t end = 0;
  const double value = numberAt(s, end);
  if (end == 0 || end != s.size()) return std::nullopt;
  return value;
}

std::string numberText(double value) {
  if (value == 0) return "0";  // also -0
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (std::isnan(value)) return "NaN";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

std::int64_t roundPosition(double value) {
  if (std::isnan(value)) return 0;
  constexpr double limit = 9.2e18;
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
  const double below = std::floor(value);
  const double fraction = value - below;
  auto whole = static_cast<std::int64_t>(below);
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

CountEntryCheck checkCountEntry(std::string_view text, std::int64_t count) {
  CountEntryCheck check;
  const double value = leadingNumber(text);
  const std::string form = numberText(value);
  if (!text.empty()) {
    if (text == "0")
      check.message = strings::textIds.message.notAboveZero;
    else if (value == 0 || characterCount(text) != form.size())
      check.message = strings::textIds.message.notANumber;
  }
  check.showCount = value > static_cast<double>(count) && form.size() >= 2;
  return check;
}

}  // namespace views
