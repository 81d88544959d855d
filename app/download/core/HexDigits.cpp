/*
 * Turns hexadecimal digit text from the meter into values. Dec1 reads a single digit, and Dec
 * builds a byte from the first and last characters. hr reads only the last digit. Dec and hr
 * return a two-character text for small values and a number otherwise.
 */
#include "download_core/HexDigits.h"

#include <string>

namespace download {
namespace {

// Only the upper-case digits count; the comparison is exact.
int digitValue(char c) {
  // Lower-case letters are not digits here, so "a" reads as -1 and then as 0.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

com::Variant paddedOrNumber(int value, bool padded) {
  if (padded) return com::Variant(std::string("0") + static_cast<char>('0' + value));
  return com::Variant(value);
}

}  // namespace

int Dec1(std::string_view digit) {
  // Text of any length other than one character gives 0, as does a non-digit.
  if (digit.size() != 1) return 0;
  const int v = digitValue(digit[0]);
  return v < 0 ? 0 : v;
}

com::Variant Dec(std::string_view hexText) {
  // Only the first and last characters count: "1A" gives 26 as a number, "07" gives the text "07",
  // and "0A" gives the number 10. A single "5" is both high and low, giving 85.
  if (hexText.empty()) return com::Variant("00");
  const int high = digitValue(hexText.front());
  const int low = digitValue(hexText.back());
  const int highValue = high < 0 ? 0 : 16 * high;
  const int lowValue = low < 0 ? 0 : low;
  return paddedOrNumber(highValue + lowValue, highValue == 0 && lowValue < 10);
}

com::Variant hr(std::string_view hexText) {
  // "3" gives the text "03", "0" the number 0, and "C" the number 12; earlier characters are
  // ignored.
  const int v = hexText.empty() ? 0 : Dec1(hexText.substr(hexText.size() - 1));
  return paddedOrNumber(v, v > 0 && v < 10);
}

}  // namespace download
