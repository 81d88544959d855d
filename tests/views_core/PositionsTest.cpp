// Reading typed positions: the leading number, the whole-text number, the
// text form of a number, rounding and the key-by-key check.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "views/Positions.h"

namespace {

using views::checkCountEntry;
using views::leadingNumber;
using views::numberText;
using views::numberValue;
using views::roundPosition;

// Infinity is what an overflowing text reads as, rather than an error: 400 nines, "1e400", or a
// hex literal past 32 bits such as "&H123456789".
constexpr double inf = std::numeric_limits<double>::infinity();

// One typed text and the exact number leadingNumber must give for it.
struct Reading {
  std::string text;
  double value;
};

TEST(LeadingNumber, ReadsTheNumberATextStartsWith) {
  // 400 nines lie far beyond the largest double (about 1.8e308), so this text is expected to read
  // as infinity.
  const std::string longDigits(400, '9');
  // Reading stops at the first character that cannot continue the number. "d" counts as an
  // exponent letter like "e", and a bare exponent is dropped ("1e+" gives 1). &H values of up to
  // four digits wrap to signed 16 bits ("&H8000" is -32768), while longer ones are read in 32
  // bits.
  const std::vector<Reading> cases = {
      {"", 0},
      {"12", 12},
      {"  12", 12},
      {"1 2\t3\n4", 1234},  // blanks anywhere are skipped
      {"\t-5", -5},
      {"+7", 7},
      {"- 7", -7},
      {"5a", 5},
      {"a5", 0},
      {"12.0", 12},
      {"1.5", 1.5},
      {"1.2.3", 1.2},
      {".5", 0.5},
      {"-.5", -0.5},
      {".", 0},
      {"-", 0},
      {"1,5", 1},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"25e-1", 2.5},
      {"2d2", 200},
      {"2D-1", 0.2},
      {"1e", 1},
      {"1e+", 1},
      {"1ex", 1},
      {"&H10", 16},
      {"&h1f", 31},
      {"&H1G", 1},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H123456789", inf},
      {"&O17", 15},
      {"&o8", 0},
      {"&H", 0},
      {"&12", 0},
      {"-&H10", 0},
      {"99999999999999999999", 1e20},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {longDigits, inf},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0},
  };
  for (const Reading& c : cases) EXPECT_EQ(leadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(LeadingNumber, ThePointIsThePointInEveryLocale) {
  // The name setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes. The copy restores the locale at the end, which still happens when an EXPECT
  // fails.
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before ? before : "C";
  // A German locale makes the C library's decimal separator a comma; the expectations below
  // require all three functions to keep the point.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  EXPECT_EQ(leadingNumber("1.5"), 1.5);
  EXPECT_EQ(numberValue("2.5"), 2.5);
  EXPECT_EQ(numberText(1.5), "1.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// Unlike leadingNumber, the whole text must be one number. Surrounding spaces and tabs are
// allowed, but a leading newline is not. Trailing letters, an inner blank or a bare exponent give
// nullopt, while overflow still gives infinity.
TEST(NumberValue, TakesATextThatIsOneNumber) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},     {"  ", std::nullopt},   {"12", 12},           {" 12\t", 12},
      {"5a", std::nullopt},   {"5 1", std::nullopt},  {"a", std::nullopt},  {"2.5", 2.5},
      {"-3", -3},             {"+3", 3},              {"1e2", 100},         {"1e", std::nullopt},
      {".", std::nullopt},    {"12.0", 12},           {"&H10", 16},         {"&H", std::nullopt},
      {"&H1G", std::nullopt}, {"\n5", std::nullopt},  {"1e400", inf},       {"05", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(numberValue(c.text), c.value) << '"' << c.text << '"';
}

// E notation starts at 1e15 and below 0.0001, as in "1.5E-05", with a signed exponent of at least
// two digits. Negative zero prints as "0".
TEST(NumberText, FifteenSignificantDigitsWithoutTrailingZeros) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0"},
      {-0.0, "0"},
      {12, "12"},
      {-5, "-5"},
      {1.5, "1.5"},
      {0.25, "0.25"},
      {1.0 / 3, "0.333333333333333"},
      {999999999999999, "999999999999999"},
      {1e15, "1E+15"},
      {123456789012345678.0, "1.23456789012346E+17"},
      {0.0001, "0.0001"},
      {0.000015, "1.5E-05"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(numberText(value), text) << value;
}

// Values outside 64 bits clamp to the int64 limits instead of failing.
TEST(RoundPosition, HalvesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {2.5, 2},  {3.5, 4},  {0.5, 0},   {1.5, 2},  {2.4, 2},          {2.6, 3},
      {1, 1},    {-2.5, -2}, {-2.6, -3}, {40000.5, 40000}, {2147483648.5, 2147483648},
      {1e30, std::numeric_limits<std::int64_t>::max()}, {-inf, std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(roundPosition(value), rounded) << value;
}

// "0" alone gives message 380, and leading zeros, letters or a leading blank give 381. showCount
// is set when the leading number exceeds the count: "5 1" reads as 51 and "&H10" as 16, both above
// 7. A single character such as "9" of 7 is left to the range check.
TEST(CheckCountEntry, MessagesAndTheClampToTheCount) {
  struct Case {
    std::string text;
    std::int64_t count;
    int message;
    bool showCount;
  };
  const std::vector<Case> cases = {
      {"", 7, 0, false},
      {"0", 7, 380, false},
      {"00", 7, 381, false},
      {"a", 7, 381, false},
      {"5a", 7, 381, false},
      {"05", 7, 381, false},
      {"5 1", 7, 381, true},
      {" 5", 7, 381, false},
      {"5", 7, 0, false},
      {"7", 7, 0, false},
      {"9", 7, 0, false},  // one character: left to the range check
      {"1.5", 7, 0, false},
      {"-3", 7, 0, false},
      {"12", 7, 0, true},
      {"12.0", 7, 381, true},
      {"99x", 50, 381, true},
      {"1e400", 50, 381, true},
      {"&H10", 7, 381, true},
      {"40000", 32767, 0, true},
      {"40000", 100000, 0, false},
      {"5é", 7, 381, false},
  };
  for (const Case& c : cases) {
    const auto check = checkCountEntry(c.text, c.count);
    EXPECT_EQ(check.message, c.message) << '"' << c.text << "\" of " << c.count;
    EXPECT_EQ(check.showCount, c.showCount) << '"' << c.text << "\" of " << c.count;
  }
}

}  // namespace
