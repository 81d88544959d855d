#pragma once

#include <vector>

// The program's string table, compiled in. English texts sit at ids 0-411,
// Traditional Chinese at the same id + 1000, Simplified Chinese at + 2000.
namespace strings {

// UTF-8 text of the entry at id, or nullptr when the table has no text there.
const char* lookup(int id);

// Every id that holds a text, ascending.
std::vector<int> ids();

// The chart window's two hour lists, HourItemCount items each, in list order
// from these ids on (English block).
inline constexpr int FromHourFirstId = 203;
inline constexpr int ToHourFirstId = 227;
inline constexpr int HourItemCount = 24;

} // namespace strings
