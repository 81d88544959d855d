#pragma once
// Routines of general use: the data folder, the settings file and the
// localised string loader that every window takes its captions from.
// Texts are UTF-8.

#include <cstdint>
#include <functional>
#include <string>

namespace WModule {

// The settings file's section (spelled so in every existing file) and keys.
inline constexpr const char* SettingsSection = "ENVIRENMENT";
inline constexpr const char* LangModeKey = "LANGMODE";
inline constexpr const char* LangOffsetKey = "LANG_OFFSET";

// The data folder: AppData (name matched ignoring case) when set and not
// empty, else the user's data folder for the program ($XDG_DATA_HOME/Tensiwin,
// else ~/.local/share/Tensiwin), made when missing.
std::string getPath();

// The settings file's name, "pdmenv" and the version numbers and ".ini";
// built on first use and kept for the run.
std::string GetIniFileName();
void BuildIniFileName(const std::string& base);

// One value of the settings file named file in the data folder; at most 49
// characters; empty when the file, section or key is missing.
std::string ReadIniString(const std::string& section, const std::string& key, const std::string& file);
// Stores one value; false when the file cannot be written (callers go on).
// While writes are held, the value is kept for writeHeldSettings instead.
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);

// A start holds the settings file's writes (the repaired language mode, the
// offset) until it has come through: a start that stops, on a database it
// cannot use, writes no settings file. writeHeldSettings writes what was
// held, in order, and from then on every write goes to the file at once.
void holdSettingsWrites();
void writeHeldSettings();

// The text of an English-block id in the language in force. An id without
// a text in that language gives its English text, and an id without any
// text the empty text.
std::string LoadWResString(std::int32_t id);

// The platform's own words (strings/PlatformTexts.h) follow the language of
// the texts from the first lookup on.
//
// Told the language the texts are shown in, by a lookup that finds it
// changed (the first lookup of a run, or in mode "1" one after the system's
// language changed), so that what the platform shows of its own can follow.
// The language comes as a locale name: "zh_TW" for the Traditional Chinese
// texts, "zh_CN" for the Simplified, and for English texts the system's
// English locale ("en_GB"), or "en_US" on a system of another language.
using LanguageObserver = std::function<void(const std::string& locale)>;
void setLanguageObserver(LanguageObserver observer);

// "1" or "2" from the settings file; anything else is repaired to "2" (with
// LANG_OFFSET "0") in the file and in the run.
std::string ReadLangMode();
void SetLangOffset(const std::string& value);

// Mode "2": always the fixed offset of this run ("0").
std::string LoadResStringFixed(std::int32_t id);
// Mode "1": the offset that the system locale gives, found anew each time.
std::string LoadResStringAuto(std::int32_t id);
// "0" (English), "1000" (Traditional Chinese), "2000" (Simplified Chinese),
// "3000" (Spanish, which the table does not hold) or empty.
std::string DetectLangOffset();

std::string GetSystemLcid();
std::string GetSystemCodePage();
std::string GetLocaleText(std::int32_t localeId, std::int32_t infoType);

// Clears the module's caches (settings-file name, language mode, offset,
// the language observer, held writes) and gives the platform's own words
// English again,
// so each test starts like a new run. The program never calls it.
void resetForTests();

}  // namespace WModule
