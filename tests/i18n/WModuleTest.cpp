#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Scoped.h"
#include "i18n/WModule.h"
#include "strings/PlatformTexts.h"
#include "strings/StringTable.h"
#include "strings/TextIds.h"
#include "win32/Profile.h"

using testing_scoped::readFile;
using testing_scoped::ScopedEnv;
using testing_scoped::TempDir;
using testing_scoped::writeFile;

namespace {

const std::string FreshSettings = "[ENVIRENMENT]\nLANGMODE=2\nLANG_OFFSET=0\n";

constexpr const strings::MainWindowIds& mainWindow = strings::textIds.mainWindow;
constexpr const strings::MessageIds& messageIds = strings::textIds.message;
// Where the Traditional Chinese texts start: at the English id + this.
constexpr int TraditionalChineseBlock = 1000;

// The last id of the English block that holds a text, as the table has it.
int lastEnglishId() {
  const std::vector<int> ids = strings::ids();
  return *std::prev(std::lower_bound(ids.begin(), ids.end(), TraditionalChineseBlock));
}

// Every test is a new run: empty caches, a data folder of its own, a locale
// of its choosing.
class StringLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    env.unsetAnyCase("AppData");
    env.set("AppData", data.path().c_str());
    useLocale("en_US.UTF-8");
    WModule::resetForTests();
  }
  void TearDown() override { WModule::resetForTests(); }

  void useLocale(const char* lang) {
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", lang);
  }
  std::string ini() const { return data.file("pdmenv100.ini"); }
  std::string value(const char* key) const {
    char buffer[128];
    const auto n = win32::GetPrivateProfileStringA("ENVIRENMENT", key, "(missing)", buffer, sizeof buffer,
                                                   ini().c_str());
    return std::string(buffer, n);
  }

  ScopedEnv env;
  TempDir data;
};

TEST_F(StringLoader, DataFolderIsAppDataElseTheUsersDataFolder) {
  EXPECT_EQ(WModule::getPath(), data.path());

  env.unsetAnyCase("AppData");
  env.set("APPDATA", "/some/where/");
  EXPECT_EQ(WModule::getPath(), "/some/where/");  // exactly the text, any spelling of the name

  // Without it, the user's data folder, made when missing; never the
  // executable's folder, which a rebuild replaces.
  TempDir home;
  env.set("HOME", home.path().c_str());
  env.set("XDG_DATA_HOME", nullptr);
  env.set("APPDATA", "");
  EXPECT_EQ(WModule::getPath(), home.path() + "/.local/share/Tensiwin");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/.local/share/Tensiwin"));
  env.unsetAnyCase("AppData");
  EXPECT_EQ(WModule::getPath(), home.path() + "/.local/share/Tensiwin");
  env.set("XDG_DATA_HOME", (home.path() + "/data/").c_str());
  EXPECT_EQ(WModule::getPath(), home.path() + "/data/Tensiwin");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/data/Tensiwin"));
  env.set("XDG_DATA_HOME", "relative/path");  // not a base folder: ignored
  EXPECT_EQ(WModule::getPath(), home.path() + "/.local/share/Tensiwin");
  EXPECT_NE(WModule::getPath(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(StringLoader, SettingsFileNameAndPlace) {
  EXPECT_EQ(WModule::GetIniFileName(), "pdmenv100.ini");
  EXPECT_TRUE(WModule::WriteIniString("ENVIRENMENT", "LANGMODE", "1", "pdmenv100.ini"));
  EXPECT_EQ(readFile(ini()), "[ENVIRENMENT]\nLANGMODE=1\n");
  EXPECT_EQ(WModule::ReadIniString("ENVIRENMENT", "LANGMODE", "pdmenv100.ini"), "1");

  WModule::BuildIniFileName("other");
  EXPECT_EQ(WModule::GetIniFileName(), "other100.ini");
}

TEST_F(StringLoader, FirstStartCreatesTheFileAndReadsEnglish) {
  ASSERT_FALSE(std::filesystem::exists(ini()));
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit");
  EXPECT_EQ(readFile(ini()), FreshSettings);
  EXPECT_EQ(WModule::LoadWResString(messageIds.noData), "No Data!!     ");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.deleteData), " Delete Data");
}

TEST_F(StringLoader, FixedModeIgnoresTheStoredOffsetAndRewritesIt) {
  useLocale("zh_TW.UTF-8");
  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=2\nLANG_OFFSET=1000\n");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit");
  EXPECT_EQ(readFile(ini()), FreshSettings);
}

TEST_F(StringLoader, LocaleModeFollowsTheSystemLocale) {
  struct Case {
    const char* lang;
    const char* exit;  // the main window's "Exit"
    int block;
  };
  const Case cases[] = {
      {"zh_TW.UTF-8", "離開", 1000}, {"zh_HK", "離開", 1000}, {"zh_CN.UTF-8", "退出", 2000},
      {"zh_SG", "退出", 2000},       {"en_GB.UTF-8", "Exit", 0}, {"en_AU", "Exit", 0},
      // No block of their own: English rather than blank captions.
      {"de_DE.UTF-8", "Exit", 0},   {"es_ES", "Exit", 0},      {"es_MX.UTF-8", "Exit", 0},
      {"ja_JP.UTF-8", "Exit", 0},   {"xx_YY", "Exit", 0},      {"C", "Exit", 0},
  };
  const std::string settings = "[ENVIRENMENT]\nLANGMODE=1\nLANG_OFFSET=0\n";
  writeFile(ini(), settings);
  for (const auto& c : cases) {
    useLocale(c.lang);
    EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), c.exit) << c.lang;
    // Trailing blanks survive in every block.
    EXPECT_EQ(WModule::LoadWResString(messageIds.noData), strings::lookup(messageIds.noData + c.block)) << c.lang;
    EXPECT_TRUE(WModule::LoadWResString(messageIds.noData).ends_with("     ")) << c.lang;
  }
  EXPECT_EQ(readFile(ini()), settings);  // the locale mode never writes
}

TEST_F(StringLoader, LanguageModeIsReadOnceButTheLocaleAtEveryLookup) {
  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=1\n");
  useLocale("zh_TW.UTF-8");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "離開");
  useLocale("zh_CN.UTF-8");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "退出");

  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=2\n");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "退出");
}

// The observer hears the language of the texts once, at the first lookup,
// and again only when a lookup finds it changed; English texts name the
// system's English, or United States English on any other system. The
// platform's own words take the same language.
TEST_F(StringLoader, TheLanguageObserverHearsEachChangeOfTheTextsLanguage) {
  using strings::Language;
  std::vector<std::string> told;
  const auto listen = [&] { WModule::setLanguageObserver([&](const std::string& locale) { told.push_back(locale); }); };
  struct Case {
    const char* mode;
    const char* lang;
    const char* locale;
    Language platform;
  };
  const Case cases[] = {
      {"1", "zh_TW.UTF-8", "zh_TW", Language::TraditionalChinese},
      {"1", "zh_HK", "zh_TW", Language::TraditionalChinese},
      {"1", "zh_CN.UTF-8", "zh_CN", Language::SimplifiedChinese},
      {"1", "en_GB.UTF-8", "en_GB", Language::English},
      {"1", "de_DE.UTF-8", "en_US", Language::English},
      {"1", "C", "en_US", Language::English},
      {"2", "zh_TW.UTF-8", "en_US", Language::English},
      {"2", "en_AU.UTF-8", "en_AU", Language::English},
  };
  for (const Case& c : cases) {
    WModule::resetForTests();
    EXPECT_EQ(strings::platformLanguage(), Language::English);
    writeFile(ini(), std::string("[ENVIRENMENT]\nLANGMODE=") + c.mode + "\n");
    useLocale(c.lang);
    told.clear();
    listen();
    WModule::LoadWResString(mainWindow.exit);
    WModule::LoadWResString(mainWindow.deleteData);
    EXPECT_EQ(told, std::vector<std::string>{c.locale}) << c.mode << " " << c.lang;
    EXPECT_EQ(strings::platformLanguage(), c.platform) << c.mode << " " << c.lang;
  }

  // Mode "1" follows a change of the system's language, once.
  WModule::resetForTests();
  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=1\n");
  useLocale("zh_TW.UTF-8");
  told.clear();
  listen();
  WModule::LoadWResString(mainWindow.exit);
  useLocale("zh_CN.UTF-8");
  WModule::LoadWResString(mainWindow.exit);
  WModule::LoadWResString(mainWindow.deleteData);
  EXPECT_EQ(told, (std::vector<std::string>{"zh_TW", "zh_CN"}));
  EXPECT_EQ(strings::platformLanguage(), Language::SimplifiedChinese);
}

TEST_F(StringLoader, UnusableModeIsRepairedToFixedEnglish) {
  // Under a Chinese locale, so a mode taken as "1" would show.
  useLocale("zh_TW.UTF-8");
  const std::string sixty(60, '1');
  const std::string cases[] = {
      "[ENVIRENMENT]\nLANGMODE=3\n",
      "[ENVIRENMENT]\nLANGMODE=0\n",
      "[ENVIRENMENT]\nLANGMODE= \n",
      "[ENVIRENMENT]\nLANGMODE=\n",
      "[ENVIRENMENT]\nLANGMODE=1x\n",
      "[ENVIRENMENT]\nLANG_OFFSET=1000\n",
      "[ENVIRENMENT]\nLANGMODE=" + sixty + "\n",
      "",
  };
  for (const auto& file : cases) {
    WModule::resetForTests();
    writeFile(ini(), file);
    EXPECT_EQ(WModule::ReadLangMode(), "2") << file;
    EXPECT_EQ(value("LANGMODE"), "2") << file;
    EXPECT_EQ(value("LANG_OFFSET"), "0") << file;
    EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit") << file;
  }
}

TEST_F(StringLoader, LongValuesAreReadCutTo49Characters) {
  const std::string sixty = "1234567890123456789012345678901234567890123456789012345678901234567890";
  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=" + sixty.substr(0, 60) + "\n");
  EXPECT_EQ(WModule::ReadIniString("ENVIRENMENT", "LANGMODE", "pdmenv100.ini"), sixty.substr(0, 49));
}

TEST_F(StringLoader, SectionSpelledWithAnOCountsAsNoMode) {
  useLocale("zh_TW.UTF-8");
  writeFile(ini(), "[ENVIRONMENT]\nLANGMODE=1\n");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit");
  EXPECT_EQ(readFile(ini()), "[ENVIRONMENT]\nLANGMODE=1\n" + FreshSettings);
}

TEST_F(StringLoader, UnwritableDataFolderRunsInEnglish) {
  // A folder below a plain file cannot exist, whoever runs the test.
  writeFile(data.file("plain"), "x");
  env.set("AppData", data.file("plain/folder").c_str());
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit");
  EXPECT_EQ(WModule::LoadWResString(messageIds.noData), "No Data!!     ");
  EXPECT_EQ(WModule::ReadIniString("ENVIRENMENT", "LANGMODE", WModule::GetIniFileName()), "");
  EXPECT_FALSE(WModule::WriteIniString("ENVIRENMENT", "LANGMODE", "2", WModule::GetIniFileName()));
}

TEST_F(StringLoader, IdsWithoutTextNeverFail) {
  // Ids that no block holds a text at, on purpose: one in a gap of the
  // English block, and the one just past its last text.
  constexpr int IdInAGap = 1;
  const int IdPastTheLast = lastEnglishId() + 1;

  // Mode 2: ids outside the table.
  for (int id : {IdInAGap, IdPastTheLast, 999, 5000, -1, INT_MIN, INT_MAX})
    EXPECT_EQ(WModule::LoadWResString(id), "") << id;

  // Mode 1: a Chinese offset that runs past 32 bits, Spanish ids the table
  // does not hold, and a block without the id.
  WModule::resetForTests();
  writeFile(ini(), "[ENVIRENMENT]\nLANGMODE=1\n");
  useLocale("zh_TW.UTF-8");
  EXPECT_EQ(WModule::LoadWResString(INT_MAX), "");
  EXPECT_EQ(WModule::LoadWResString(IdPastTheLast), "");
  useLocale("es_AR");
  EXPECT_EQ(WModule::DetectLangOffset(), "3000");
  EXPECT_EQ(WModule::LoadWResString(mainWindow.exit), "Exit");
  // The Spanish block has no text at the id: the id's own text.
  EXPECT_EQ(WModule::LoadWResString(TraditionalChineseBlock + mainWindow.exit), "離開");

  // A fixed offset that is no number.
  WModule::resetForTests();
  WModule::SetLangOffset("abc");
  EXPECT_EQ(WModule::LoadResStringFixed(mainWindow.exit), "Exit");
  EXPECT_EQ(value("LANG_OFFSET"), "abc");
}

TEST_F(StringLoader, LocaleQueries) {
  struct Case {
    const char* lang;
    const char* lcid;
    const char* codePage;
    const char* offset;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "1033", "1252", "0"}, {"en_AU", "3081", "1252", "0"},
      {"en_IN", "16393", "1252", "0"},      {"en_SG", "18441", "1252", ""},
      {"zh_TW.UTF-8", "1028", "950", "1000"}, {"zh_HK", "3076", "950", "1000"},
      {"zh_CN.UTF-8", "2052", "936", "2000"}, {"zh_SG", "4100", "936", "2000"},
      {"es_ES", "3082", "1252", "3000"},    {"es_PR", "20490", "1252", "3000"},
      {"es_US", "21514", "1252", ""},       {"de_DE.UTF-8", "1031", "1252", ""},
      {"ja_JP", "1041", "932", ""},         {"ko_KR", "1042", "949", ""},
      {"", "1033", "1252", "0"},
  };
  for (const auto& c : cases) {
    useLocale(c.lang);
    EXPECT_EQ(WModule::GetSystemLcid(), c.lcid) << c.lang;
    EXPECT_EQ(WModule::GetSystemCodePage(), c.codePage) << c.lang;
    EXPECT_EQ(WModule::DetectLangOffset(), c.offset) << c.lang;
  }
  EXPECT_EQ(WModule::GetLocaleText(1028, 0x1004), "950");
  EXPECT_EQ(WModule::GetLocaleText(0x7FFF, 0x1004), "");
  EXPECT_EQ(WModule::GetLocaleText(1033, 0x1234), "");
}

}  // namespace
