#pragma once
// The system default locale and what the program asks of it. There is no
// Windows locale store here: the locale id derives from the first non-empty
// of LC_ALL, LC_MESSAGES and LANG ("zh_TW.UTF-8" is Chinese (Taiwan), 1028),
// through a table of the common locales.

#include <cstdint>

namespace win32 {

using LCID = std::uint32_t;
using LCTYPE = std::uint32_t;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
// A locale the table does not know (Windows gives such locales this id).
constexpr LCID LOCALE_CUSTOM_UNSPECIFIED = 0x1000;

constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;

// 1033 (English, United States) for "C", "POSIX" or no locale at all;
// LOCALE_CUSTOM_UNSPECIFIED for a language the table does not hold.
LCID GetSystemDefaultLCID();

// Copies one locale item as text into buffer, NUL included, and returns the
// number of characters written including the NUL. With size 0 nothing is
// written and the needed length (NUL included) is returned. Returns 0 for an
// unknown locale or item, or a buffer that is too small.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size);

// The locale id a POSIX locale name stands for ("en_GB.UTF-8", "de",
// "es_AR@euro"): the rule behind GetSystemDefaultLCID, open for tests.
LCID lcidFromLocaleName(const char* name);

}  // namespace win32
