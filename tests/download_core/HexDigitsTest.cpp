/*
 * Checks the hex-text readers Dec, Dec1 and hr. The cases pin down which inputs give a number and
 * which give zero-padded text, and how these readers handle characters outside the upper-case
 * digits, a single character and the empty text.
 */
#include "download_core/HexDigits.h"

#include <gtest/gtest.h>

namespace download {
namespace {

using com::Variant;

struct HexCase {
  const char* input;
  Variant expected;
};

TEST(HexDigits, DecGivesPaddedTextBelowTenAndNumberFromTen) {
  // Dec weighs the first character by 16, so "12" gives 1*16+2 = 18 and "5G" gives 5*16+0 = 80.
  // Below ten it returns text rather than a number.
  const HexCase cases[] = {
      {"00", Variant("00")}, {"05", Variant("05")}, {"09", Variant("09")},
      {"0A", Variant(10)},   {"10", Variant(16)},   {"12", Variant(18)},
      {"FF", Variant(255)},
      // A character outside the upper-case digit table counts as 0.
      {"G5", Variant("05")}, {"5G", Variant(80)}, {"a5", Variant("05")}, {"0a", Variant("00")},
      // One character is both digits; the empty text is 0.
      {"5", Variant(85)},    {"", Variant("00")},
  };
  for (const auto& c : cases) EXPECT_EQ(Dec(c.input), c.expected) << "Dec(\"" << c.input << "\")";
}

// Only a single character from 0-9 or A-F counts: "0A", "a" and "" all give 0.
TEST(HexDigits, Dec1ReadsExactlyOneUpperCaseDigit) {
  const std::pair<const char*, int> cases[] = {
      {"0", 0}, {"9", 9}, {"A", 10}, {"F", 15}, {"a", 0}, {"0A", 0}, {"", 0}, {"G", 0},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Dec1(input), expected) << input;
}

TEST(HexDigits, HrReadsTheLastDigitOnly) {
  // "80" and "00" give the number 0, while "05" and "09" keep their padded text, so the type of
  // hr's result depends on the input.
  const HexCase cases[] = {
      {"8C", Variant(12)}, {"05", Variant("05")}, {"09", Variant("09")}, {"80", Variant(0)},
      {"00", Variant(0)},  {"8A", Variant(10)},   {"4F", Variant(15)},   {"", Variant(0)},
  };
  for (const auto& c : cases) EXPECT_EQ(hr(c.input), c.expected) << "hr(\"" << c.input << "\")";
}

}  // namespace
}  // namespace download
