/*
 * Checks the locale calls of win32: GetSystemDefaultLCID derives an LCID from the first non-empty
 * of LC_ALL, LC_MESSAGES and LANG, and GetLocaleInfoA answers items for an LCID with a size query,
 * then a copy into the caller's buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scoped.h"
#include "win32/Locale.h"

using testing_scoped::ScopedEnv;
using namespace win32;

namespace {

// n counts the terminating NUL, so n - 1 characters are kept; 0 means the call failed.
std::string codePage(LCID lcid) {
  char buffer[16];
  const int n = GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string("(none)");
}

class SystemLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the three variables before each test, so the host's locale does not leak in and each
    // test starts from the default.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) env.set(name, nullptr);
  }
  ScopedEnv env;
};

TEST_F(SystemLocale, LocaleNamesGiveIdAndAnsiCodePage) {
  struct Case {
    const char* lang;
    LCID lcid;
    const char* codePage;
  };
  // Encodings and @ modifiers do not change the result, case and a hyphen are accepted ("EN-gb"),
  // and a territory without an ID of its own falls back to its language, as en_NG gives 1033 and
  // de_BE 1031. An unknown language gives LOCALE_CUSTOM_UNSPECIFIED with code page "0".
  const Case cases[] = {
      {"zh_TW.UTF-8", 1028, "950"}, {"zh_TW.Big5", 1028, "950"},  {"zh_HK", 3076, "950"},
      {"zh_MO.UTF-8", 5124, "950"}, {"zh_CN.UTF-8", 2052, "936"}, {"zh_CN.GB2312", 2052, "936"},
      {"zh_SG", 4100, "936"},       {"zh", 2052, "936"},          {"en_US", 1033, "1252"},
      {"en_US.UTF-8", 1033, "1252"}, {"en_GB.UTF-8", 2057, "1252"}, {"en_AU", 3081, "1252"},
      {"en_CA", 4105, "1252"},      {"en_NZ", 5129, "1252"},      {"en_IE", 6153, "1252"},
      {"en_ZA", 7177, "1252"},      {"en_IN", 16393, "1252"},     {"en_SG", 18441, "1252"},
      {"en_NG", 1033, "1252"},      {"en", 1033, "1252"},         {"de_DE.UTF-8", 1031, "1252"},
      {"de_AT@euro", 3079, "1252"}, {"de_BE", 1031, "1252"},      {"es_ES", 3082, "1252"},
      {"es_ES.UTF-8@euro", 3082, "1252"}, {"es_MX", 2058, "1252"}, {"es_AR", 11274, "1252"},
      {"es_US", 21514, "1252"},     {"fr_FR", 1036, "1252"},      {"fr_CA.UTF-8", 3084, "1252"},
      {"ja_JP.UTF-8", 1041, "932"}, {"ko_KR.eucKR", 1042, "949"}, {"ru_RU.UTF-8", 1049, "1251"},
      {"pl_PL", 1045, "1250"},      {"el_GR", 1032, "1253"},      {"hi_IN", 1081, "0"},
      {"EN-gb", 2057, "1252"},      {"C", 1033, "1252"},          {"C.UTF-8", 1033, "1252"},
      {"POSIX", 1033, "1252"},      {"xx_YY.UTF-8", LOCALE_CUSTOM_UNSPECIFIED, "0"},
  };
  for (const auto& c : cases) {
    env.set("LANG", c.lang);
    EXPECT_EQ(GetSystemDefaultLCID(), c.lcid) << c.lang;
    EXPECT_EQ(codePage(GetSystemDefaultLCID()), c.codePage) << c.lang;
  }
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG; an empty LC_ALL counts as unset.
TEST_F(SystemLocale, FirstNonEmptyOfLcAllLcMessagesLang) {
  EXPECT_EQ(GetSystemDefaultLCID(), 1033u);  // nothing set
  env.set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetSystemDefaultLCID(), 1031u);
  env.set("LC_MESSAGES", "zh_CN.UTF-8");
  EXPECT_EQ(GetSystemDefaultLCID(), 2052u);
  env.set("LC_ALL", "");
  EXPECT_EQ(GetSystemDefaultLCID(), 2052u);
  env.set("LC_ALL", "zh_TW.UTF-8");
  EXPECT_EQ(GetSystemDefaultLCID(), 1028u);
  env.set("LC_ALL", "C");
  EXPECT_EQ(GetSystemDefaultLCID(), 1033u);
}

TEST(LocaleInfo, EveryEnglishAndSpanishIdIsAWesternLocale) {
  const LCID ids[] = {1033, 2057, 3081, 4105, 5129, 6153, 7177, 8201, 9225, 10249, 11273, 12297,
                      13321, 16393, 1034, 2058, 3082, 4106, 5130, 6154, 7178, 8202, 9226, 10250,
                      11274, 12298, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490};
  for (LCID id : ids) EXPECT_EQ(codePage(id), "1252") << id;
}

TEST(LocaleInfo, BufferProtocol) {
  // With no buffer and size 0 the result is the size needed: "950" plus NUL is 4, "1252" plus NUL
  // is 5.
  EXPECT_EQ(GetLocaleInfoA(1028, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 4);  // "950" and NUL
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 5);

  char exact[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(GetLocaleInfoA(1028, LOCALE_IDEFAULTANSICODEPAGE, exact, 4), 4);
  EXPECT_STREQ(exact, "950");

  // A buffer too small, a null buffer with a size, or a negative size all give 0.
  char small[3] = {'#', '#', '#'};
  EXPECT_EQ(GetLocaleInfoA(1028, LOCALE_IDEFAULTANSICODEPAGE, small, 3), 0);
  EXPECT_EQ(GetLocaleInfoA(1028, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 4), 0);
  EXPECT_EQ(GetLocaleInfoA(1028, LOCALE_IDEFAULTANSICODEPAGE, small, -1), 0);

  char name[8];
  // The result counts the NUL, so "zh" gives 3; LOCALE_NOUSEROVERRIDE ORed into the item below is
  // accepted.
  EXPECT_EQ(GetLocaleInfoA(3076, LOCALE_SISO639LANGNAME, name, 8), 3);
  EXPECT_STREQ(name, "zh");
  EXPECT_EQ(GetLocaleInfoA(3076, LOCALE_SISO3166CTRYNAME | LOCALE_NOUSEROVERRIDE, name, 8), 3);
  EXPECT_STREQ(name, "HK");

  EXPECT_EQ(GetLocaleInfoA(0x7FFF, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 0);  // unknown locale
  EXPECT_EQ(GetLocaleInfoA(1033, 0x1234, nullptr, 0), 0);                         // unknown item
  // LOCALE_INVARIANT is answered with the Western code page.
  EXPECT_EQ(codePage(LOCALE_INVARIANT), "1252");
}

// Both alias IDs resolve to the locale the environment names.
TEST_F(SystemLocale, DefaultLocaleAliasesFollowTheEnvironment) {
  env.set("LANG", "ko_KR.UTF-8");
  EXPECT_EQ(codePage(LOCALE_SYSTEM_DEFAULT), "949");
  EXPECT_EQ(codePage(LOCALE_USER_DEFAULT), "949");
}

}  // namespace
