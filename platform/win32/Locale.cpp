/*
 * Maps POSIX locale names to Windows locale identifiers and answers a few locale queries from a
 * fixed table. lcidFromLocaleName splits a name into language and country and searches the table.
 * GetSystemDefaultLCID passes it the first locale variable that is set in the environment.
 * GetLocaleInfoA resolves the default identifiers through that, finds the table row and copies the
 * requested text into the caller's buffer following Windows size rules.
 */
#include "win32/Locale.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace win32 {
namespace {

// One table row, joining a language and country to an identifier and its ANSI code page.
struct LocaleEntry {
  const char* language;  // ISO 639, lower case
  const char* country;   // ISO 3166 (or the UN region code), upper case
  LCID lcid;
  unsigned ansiCodePage;  // 0: the locale has no ANSI code page (Unicode only)
};

// The first entry of a language is the one a bare language name selects.
constexpr LocaleEntry Locales[] = {
    {"en", "US", 0x0409, 1252}, {"en", "GB", 0x0809, 1252}, {"en", "AU", 0x0C09, 1252},
    {"en", "CA", 0x1009, 1252}, {"en", "NZ", 0x1409, 1252}, {"en", "IE", 0x1809, 1252},
    {"en", "ZA", 0x1C09, 1252}, {"en", "JM", 0x2009, 1252}, {"en", "029", 0x2409, 1252},
    {"en", "BZ", 0x2809, 1252}, {"en", "TT", 0x2C09, 1252}, {"en", "ZW", 0x3009, 1252},
    {"en", "PH", 0x3409, 1252}, {"en", "HK", 0x3C09, 1252}, {"en", "IN", 0x4009, 1252},
    {"en", "MY", 0x4409, 1252}, {"en", "SG", 0x4809, 1252},

    {"zh", "CN", 0x0804, 936}, {"zh", "TW", 0x0404, 950}, {"zh", "HK", 0x0C04, 950},
    {"zh", "SG", 0x1004, 936}, {"zh", "MO", 0x1404, 950},

    {"es", "ES", 0x0C0A, 1252}, {"es", "ES", 0x040A, 1252},  // modern, then traditional sort
    {"es", "MX", 0x080A, 1252}, {"es", "GT", 0x100A, 1252}, {"es", "CR", 0x140A, 1252},
    {"es", "PA", 0x180A, 1252}, {"es", "DO", 0x1C0A, 1252}, {"es", "VE", 0x200A, 1252},
    {"es", "CO", 0x240A, 1252}, {"es", "PE", 0x280A, 1252}, {"es", "AR", 0x2C0A, 1252},
    {"es", "EC", 0x300A, 1252}, {"es", "CL", 0x340A, 1252}, {"es", "UY", 0x380A, 1252},
    {"es", "PY", 0x3C0A, 1252}, {"es", "BO", 0x400A, 1252}, {"es", "SV", 0x440A, 1252},
    {"es", "HN", 0x480A, 1252}, {"es", "NI", 0x4C0A, 1252}, {"es", "PR", 0x500A, 1252},
    {"es", "US", 0x540A, 1252},

    {"de", "DE", 0x0407, 1252}, {"de", "CH", 0x0807, 1252}, {"de", "AT", 0x0C07, 1252},
    {"de", "LU", 0x1007, 1252}, {"de", "LI", 0x1407, 1252},
    {"fr", "FR", 0x040C, 1252}, {"fr", "BE", 0x080C, 1252}, {"fr", "CA", 0x0C0C, 1252},
    {"fr", "CH", 0x100C, 1252}, {"fr", "LU", 0x140C, 1252}, {"fr", "MC", 0x180C, 1252},
    {"it", "IT", 0x0410, 1252}, {"it", "CH", 0x0810, 1252},
    {"pt", "BR", 0x0416, 1252}, {"pt", "PT", 0x0816, 1252},
    {"nl", "NL", 0x0413, 1252}, {"nl", "BE", 0x0813, 1252},
    {"da", "DK", 0x0406, 1252}, {"sv", "SE", 0x041D, 1252}, {"sv", "FI", 0x081D, 1252},
    {"nb", "NO", 0x0414, 1252}, {"no", "NO", 0x0414, 1252}, {"nn", "NO", 0x0814, 1252},
    {"fi", "FI", 0x040B, 1252}, {"is", "IS", 0x040F, 1252}, {"id", "ID", 0x0421, 1252},
    {"ms", "MY", 0x043E, 1252},

    {"ja", "JP", 0x0411, 932}, {"ko", "KR", 0x0412, 949},

    {"cs", "CZ", 0x0405, 1250}, {"pl", "PL", 0x0415, 1250}, {"hu", "HU", 0x040E, 1250},
    {"sk", "SK", 0x041B, 1250}, {"sl", "SI", 0x0424, 1250}, {"hr", "HR", 0x041A, 1250},
    {"ro", "RO", 0x0418, 1250},
    {"ru", "RU", 0x0419, 1251}, {"uk", "UA", 0x0422, 1251}, {"bg", "BG", 0x0402, 1251},
    {"el", "GR", 0x0408, 1253}, {"tr", "TR", 0x041F, 1254}, {"he", "IL", 0x040D, 1255},
    {"ar", "SA", 0x0401, 1256}, {"ar", "EG", 0x0C01, 1256}, {"th", "TH", 0x041E, 874},
    {"vi", "VN", 0x042A, 1258}, {"hi", "IN", 0x0439, 0},
};

constexpr LCID EnglishUnitedStates = 0x0409;

// Linear search for the first row with that identifier. Where two names share one identifier, as
// nb and no do, the earlier row wins, so queries report "nb".
const LocaleEntry* findByLcid(LCID lcid) {
  for (const auto& e : Locales)
    if (e.lcid == lcid) return &e;
  return nullptr;
}

// ASCII-only case mapping, independent of the current C locale; the uppered below works the same
// way.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string uppered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Returns the first variable that is set to non-empty text, or null when none is.
const char* firstNonEmptyEnv(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return nullptr;
}

}  // namespace

LCID lcidFromLocaleName(const char* name) {
  if (name == nullptr) return EnglishUnitedStates;
  std::string_view n(name);
  // Codeset and modifier ("zh_TW.UTF-8", "de_DE@euro") do not change the
  // Windows locale: its ANSI code page belongs to the locale itself.
  n = n.substr(0, n.find_first_of(".@"));
  // For "pt-br.UTF-8", the cut leaves "pt-br", sep is 2, language becomes "pt" and country "BR".
  const size_t sep = n.find_first_of("_-");
  const std::string language = lowered(n.substr(0, sep));
  const std::string country = sep == std::string_view::npos ? std::string() : uppered(n.substr(sep + 1));
  // The C and POSIX locales, and names that begin with a separator, map to EnglishUnitedStates.
  if (language.empty() || language == "c" || language == "posix") return EnglishUnitedStates;

  // An exact language and country match returns at once. For "de_BE" no row matches exactly, so
  // the first "de" row, with country "DE", is used. An unknown language gives
  // LOCALE_CUSTOM_UNSPECIFIED.
  const LocaleEntry* first = nullptr;
  for (const auto& e : Locales) {
    if (language != e.language) continue;
    if (country == e.country) return e.lcid;
    if (!first) first = &e;
  }
  return first ? first->lcid : LOCALE_CUSTOM_UNSPECIFIED;
}

// When none of the three variables holds text, the null name maps to EnglishUnitedStates.
LCID GetSystemDefaultLCID() { return lcidFromLocaleName(firstNonEmptyEnv({"LC_ALL", "LC_MESSAGES", "LANG"})); }

int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size) {
  if (size < 0) return 0;
  // The neutral and default identifiers stand for the locale the environment names.
  if (locale == LOCALE_NEUTRAL || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
    locale = GetSystemDefaultLCID();

  std::string text;
  // The no-user-override flag is masked off, so it never changes the answer.
  const LCTYPE item = type & ~LOCALE_NOUSEROVERRIDE;
  // The invariant locale and an unmatched language answer only the ANSI code page query; every
  // other item returns 0.
  if (locale == LOCALE_INVARIANT || locale == LOCALE_CUSTOM_UNSPECIFIED) {
    if (item != LOCALE_IDEFAULTANSICODEPAGE) return 0;
    text = locale == LOCALE_INVARIANT ? "1252" : "0";
  } else {
    const LocaleEntry* e = findByLcid(locale);
    if (!e) return 0;
    switch (item) {
      case LOCALE_IDEFAULTANSICODEPAGE: text = std::to_string(e->ansiCodePage); break;
      case LOCALE_SISO639LANGNAME: text = e->language; break;
      case LOCALE_SISO3166CTRYNAME: text = e->country; break;
      default: return 0;
    }
  }

  // The count includes the terminating null, so for "en" needed is 3. A size of 0 asks only for
  // that count. A null or too-small buffer gets nothing and 0.
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0) return needed;
  if (buffer == nullptr || size < needed) return 0;
  std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
  return needed;
}

}  // namespace win32
