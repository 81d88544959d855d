#include "i18n/WModule.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>
#include <string_view>
#include <system_error>

#include "app/AppVersion.h"
#include "strings/PlatformTexts.h"
#include "strings/StringTable.h"
#include "win32/Locale.h"
#include "win32/Profile.h"

extern char** environ;

namespace WModule {
namespace {

// Module state: empty at start, filled on first use, kept for the run.
std::string IniFileName;
std::string langModeCache;
std::string langOffsetCache;

// Settings writes held back while a start is not through yet.
struct HeldWrite {
  std::string section, key, value, file;
};
bool holdingWrites = false;
std::vector<HeldWrite> heldWrites;

// Who is told the language of the texts, and the string-table block last
// told (-1 none yet).
LanguageObserver languageObserver;
std::int32_t blockTold = -1;

// The read buffer of one settings value: 49 characters and the NUL.
constexpr win32::DWORD IniValueBufferSize = 50;

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Environment names are case-sensitive here, but the data folder has always
// been found through AppData whatever its spelling.
std::string appDataValue() {
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view e(*entry);
    const size_t eq = e.find('=');
    if (eq == std::string_view::npos || !sameNameIgnoringCase(e.substr(0, eq), "AppData")) continue;
    if (eq + 1 < e.size()) return std::string(e.substr(eq + 1));
  }
  return {};
}

// The user's own data folder for the program: $XDG_DATA_HOME/Tensiwin, or
// ~/.local/share/Tensiwin; never the executable's folder, which a rebuild
// or an update replaces with the readings in it. Made when missing (once
// per run and folder).
std::string userDataFolder() {
  namespace fs = std::filesystem;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : nullptr;
    }
    base = std::string(home && *home ? home : "/tmp") + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/Tensiwin";
  static std::string made;
  if (made != folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    made = folder;
  }
  return folder;
}

std::string settingsFilePath(const std::string& file) {
  std::string folder = getPath();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + file;
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string englishText(std::int32_t id) {
  const char* text = strings::lookup(id);
  return text ? std::string(text) : std::string();
}

// The text of id in the block at offset. A block without that text, an
// offset that is no number or a sum beyond 32 bits fall back to the English
// text, so a missing translation never blanks a caption or ends the run.
std::string textAt(std::int32_t id, std::string_view offsetText) {
  const std::optional<std::int32_t> offset = parseInt32(offsetText);
  std::int32_t target = 0;
  if (offset && !__builtin_add_overflow(id, *offset, &target)) {
    if (const char* text = strings::lookup(target)) return text;
  }
  return englishText(id);
}

constexpr std::int32_t EnglishLocales[] = {1033, 2057, 3081, 4105, 5129, 6153, 7177,
                                           8201, 9225, 10249, 11273, 12297, 13321, 16393};
constexpr std::int32_t SpanishLocales[] = {1034,  2058,  3082,  4106,  5130,  6154,  7178,
                                           8202,  9226,  10250, 11274, 12298, 13322, 14346,
                                           15370, 16394, 17418, 18442, 19466, 20490};

template <size_t N>
bool contains(const std::int32_t (&list)[N], std::int32_t value) {
  for (std::int32_t v : list)
    if (v == value) return true;
  return false;
}

// English texts follow the system's English locale; any other system gets
// United States English.
std::string englishLocale() {
  const auto lcid = static_cast<std::int32_t>(win32::GetSystemDefaultLCID());
  if (GetLocaleText(lcid, static_cast<std::int32_t>(win32::LOCALE_SISO639LANGNAME)) != "en") return "en_US";
  return "en_" + GetLocaleText(lcid, static_cast<std::int32_t>(win32::LOCALE_SISO3166CTRYNAME));
}

// Tells the platform's own words and the observer the language of the
// block at offset, when it changed. A block the table does not hold shows
// English.
void textsShownFrom(std::string_view offset) {
  const std::int32_t block = offset == "1000" ? 1000 : offset == "2000" ? 2000 : 0;
  if (block == blockTold) return;
  blockTold = block;
  strings::setPlatformLanguage(strings::languageOfBlock(block));
  if (languageObserver) languageObserver(block == 1000 ? "zh_TW" : block == 2000 ? "zh_CN" : englishLocale());
}

}  // namespace

std::string getPath() {
  std::string appData = appDataValue();
  return appData.empty() ? userDataFolder() : appData;
}

std::string GetIniFileName() {
  if (IniFileName.empty()) BuildIniFileName("pdmenv");
  return IniFileName;
}

void BuildIniFileName(const std::string& base) {
  IniFileName = base + std::to_string(app::VersionMajor) + std::to_string(app::VersionMinor) +
                std::to_string(app::VersionRevision) + ".ini";
}

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& file) {
  char buffer[IniValueBufferSize];
  const std::string path = settingsFilePath(file);
  const win32::DWORD n =
      win32::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, IniValueBufferSize, path.c_str());
  return std::string(buffer, n);
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file) {
  if (holdingWrites) {
    heldWrites.push_back({section, key, value, file});
    return true;
  }
  try {
    const std::string path = settingsFilePath(file);
    return win32::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
  } catch (...) {
    return false;
  }
}

void holdSettingsWrites() { holdingWrites = true; }

void writeHeldSettings() {
  holdingWrites = false;
  for (const HeldWrite& w : std::exchange(heldWrites, {})) WriteIniString(w.section, w.key, w.value, w.file);
}

std::string LoadWResString(std::int32_t id) {
  if (langModeCache.empty()) langModeCache = ReadLangMode();
  if (langModeCache == "1") return LoadResStringAuto(id);
  return LoadResStringFixed(id);
}

std::string ReadLangMode() {
  const std::string mode = ReadIniString(SettingsSection, LangModeKey, GetIniFileName());
  const bool usable = mode == "1" || mode == "2";
  if (!usable) {
    WriteIniString(SettingsSection, LangModeKey, "2", GetIniFileName());
    WriteIniString(SettingsSection, LangOffsetKey, "0", GetIniFileName());
  }
  langModeCache = usable ? mode : std::string("2");
  return langModeCache;
}

void SetLangOffset(const std::string& value) {
  WriteIniString(SettingsSection, LangOffsetKey, value, GetIniFileName());
  langOffsetCache = value;
}

std::string LoadResStringFixed(std::int32_t id) {
  if (langOffsetCache.empty()) SetLangOffset("0");
  textsShownFrom(langOffsetCache);
  return textAt(id, langOffsetCache);
}

std::string LoadResStringAuto(std::int32_t id) {
  const std::string offset = DetectLangOffset();
  textsShownFrom(offset);
  // A locale without a block of its own reads English rather than blank.
  if (offset.empty()) return englishText(id);
  return textAt(id, offset);
}

std::string DetectLangOffset() {
  const std::int32_t lcid = parseInt32(GetSystemLcid()).value_or(0);
  // English first: an English locale never selects a Chinese block.
  if (contains(EnglishLocales, lcid)) return "0";
  const std::int32_t codePage = parseInt32(GetSystemCodePage()).value_or(0);
  if (codePage == 950) return "1000";
  if (codePage == 936) return "2000";
  if (contains(SpanishLocales, lcid)) return "3000";
  return {};
}

std::string GetSystemLcid() { return std::to_string(win32::GetSystemDefaultLCID()); }

std::string GetSystemCodePage() {
  return GetLocaleText(static_cast<std::int32_t>(win32::GetSystemDefaultLCID()),
                       static_cast<std::int32_t>(win32::LOCALE_IDEFAULTANSICODEPAGE));
}

std::string GetLocaleText(std::int32_t localeId, std::int32_t infoType) {
  const auto lcid = static_cast<win32::LCID>(localeId);
  const auto type = static_cast<win32::LCTYPE>(infoType);
  const int needed = win32::GetLocaleInfoA(lcid, type, nullptr, 0);
  if (needed <= 0) return {};
  std::string buffer(static_cast<size_t>(needed), ' ');
  const int written = win32::GetLocaleInfoA(lcid, type, buffer.data(), needed);
  if (written <= 0) return {};
  buffer.resize(static_cast<size_t>(written - 1));
  return buffer;
}

void setLanguageObserver(LanguageObserver observer) {
  languageObserver = std::move(observer);
  blockTold = -1;  // the next lookup tells the new observer
}

void resetForTests() {
  languageObserver = nullptr;
  blockTold = -1;
  strings::setPlatformLanguage(strings::Language::English);
  IniFileName.clear();
  langModeCache.clear();
  langOffsetCache.clear();
  holdingWrites = false;
  heldWrites.clear();
}

}  // namespace WModule
