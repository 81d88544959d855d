#pragma once
// Reading the positions a user types into the delete dialog's boxes.
//
// Two readings of a text: the leading number (what the key-by-key check
// uses: whatever number the text starts with, 0 when none) and the number
// of the whole text (what a deletion takes: the text must be a number and
// nothing else). Both read "." as the decimal point in every locale, and
// "&H"/"&O" introduce hexadecimal and octal digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace views {

// The leading number of a text. Blanks, tabs and line breaks anywhere in it
// are skipped; then an optional sign, digits with at most one ".", and an
// optional exponent ("E" or "D", optional sign, digits) are read up to the
// first character that does not fit. "&H" and "&O" read hexadecimal and
// octal digits; their value wraps to 16 bits up to &HFFFF and to 32 bits up
// to &HFFFFFFFF. A text without a leading number gives 0; a value beyond
// the range of a double gives infinity with its sign.
double leadingNumber(std::string_view text);

// The value of a text that is one number, with blanks and tabs allowed
// only before and after it; nothing for an empty text or any other text.
std::optional<double> numberValue(std::string_view text);

// The text form of a number: decimal, at most 15 significant digits, no
// trailing zeros ("12", "1.5", "0.25"); from 1E+15 up and below 1E-04 in
// exponent form ("1E+15", "1.5E-05").
std::string numberText(double value);

// A number rounded to a whole position, a half to the even neighbour
// (2.5 gives 2, 3.5 gives 4); values beyond 64 bits are held at its ends.
std::int64_t roundPosition(double value);

// What the key-by-key check of a position box does with its text, given
// the number of readings: the message to show first (0 none, else the
// string-table id of notAboveZero or notANumber; after it the box is emptied) and whether the box then shows the count.
struct CountEntryCheck {
  int message = 0;
  bool showCount = false;
};
CountEntryCheck checkCountEntry(std::string_view text, std::int64_t count);

}  // namespace views
