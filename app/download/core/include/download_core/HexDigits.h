#pragma once
// The meter sends every byte as two upper-case hex digits. These routines
// turn such texts into numbers, or into the zero-padded decimal texts that
// the date and time of a reading are built from.

#include <string_view>

#include "com/Variant.h"

namespace download {

// Value of one upper-case hex digit text ("0".."9", "A".."F"); anything
// else (lower case, two characters, the empty text) gives 0.
int Dec1(std::string_view digit);

// Value of a two-digit hex text: the text "00".."09" for 0 to 9, the number
// for 10 to 255. The first and the last character are the two digits; a
// character that is no digit counts as 0.
com::Variant Dec(std::string_view hexText);

// The hour of a record: the last hex digit only, as the text "01".."09" for
// 1 to 9 and as the number 0 or 10 to 15 otherwise.
com::Variant hr(std::string_view hexText);

}  // namespace download
