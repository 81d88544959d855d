#include "strings/PlatformTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using strings::Language;
using strings::PlatformText;

constexpr Language Languages[] = {Language::English, Language::TraditionalChinese, Language::SimplifiedChinese};
constexpr Language Chinese[] = {Language::TraditionalChinese, Language::SimplifiedChinese};

std::vector<PlatformText> allTexts()
{
    std::vector<PlatformText> all;
    for (int i = 0; i < strings::PlatformTextCount; ++i)
        all.push_back(static_cast<PlatformText>(i));
    return all;
}

// The placeholders of a text, sorted: the same in every language.
std::vector<std::string> placeholders(const std::string& text)
{
    std::vector<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.push_back(text.substr(i, 2));
    std::sort(found.begin(), found.end());
    return found;
}

// Runs of Latin letters that hold a small letter: English words. Names in
// capitals (SQL, I/O, BOF) read the same in a Chinese text.
std::vector<std::string> englishWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string run;
    const auto flush = [&] {
        if (run.size() > 1 && std::any_of(run.begin(), run.end(), [](char c) { return std::islower(c); }))
            words.push_back(run);
        run.clear();
    };
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128)
            run += c;
        else
            flush();
    }
    flush();
    return words;
}

bool hasCjk(const std::string& text)
{
    // Every CJK ideograph of the basic plane is three bytes of UTF-8 from
    // lead byte 0xE4 to 0xE9.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xE4 && b <= 0xE9;
    });
}

class PlatformTexts : public ::testing::Test {
protected:
    void TearDown() override { strings::setPlatformLanguage(Language::English); }
};

} // namespace

// Every entry is written in all three languages: the Chinese ones are
// Chinese through and through (no English word left in them), and each
// language has the same placeholders for the words that come from outside.
TEST_F(PlatformTexts, EveryEntryHasItsThreeLanguages)
{
    ASSERT_GT(strings::PlatformTextCount, 0);
    for (PlatformText id : allTexts()) {
        SCOPED_TRACE(static_cast<int>(id));
        const std::string english = strings::platformText(id, Language::English);
        EXPECT_FALSE(english.empty());
        EXPECT_FALSE(hasCjk(english)) << english;
        for (Language language : Chinese) {
            const std::string text = strings::platformText(id, language);
            EXPECT_TRUE(hasCjk(text)) << text;
            EXPECT_EQ(englishWords(text), std::vector<std::string>{}) << text;
            EXPECT_EQ(placeholders(text), placeholders(english)) << text;
        }
    }
}

// The words follow the language they are told; the blocks of the string
// table name the languages.
TEST_F(PlatformTexts, FollowTheLanguageShown)
{
    EXPECT_EQ(strings::platformLanguage(), Language::English);
    EXPECT_EQ(strings::languageOfBlock(0), Language::English);
    EXPECT_EQ(strings::languageOfBlock(1000), Language::TraditionalChinese);
    EXPECT_EQ(strings::languageOfBlock(2000), Language::SimplifiedChinese);
    EXPECT_EQ(strings::languageOfBlock(3000), Language::English);

    const std::string expected[] = {"Run-time error 482: x", "執行階段錯誤 482：x", "运行时错误 482：x"};
    for (std::size_t i = 0; i < std::size(Languages); ++i) {
        strings::setPlatformLanguage(Languages[i]);
        EXPECT_EQ(strings::platformText(PlatformText::RuntimeError, {"482", "x"}), expected[i]);
    }
}

// Placeholders are filled in one pass: what an argument holds is kept as it
// is, even where it looks like a placeholder, and a placeholder without an
// argument stays.
TEST_F(PlatformTexts, ArgumentsFillThePlaceholdersAsTheyCome)
{
    EXPECT_EQ(strings::platformText(PlatformText::CannotOpenFile, {"/data/100%2.mdb", "disk I/O error"}),
              "Cannot open '/data/100%2.mdb': disk I/O error");
    EXPECT_EQ(strings::platformText(PlatformText::CannotOpenFile, {"a.mdb"}), "Cannot open 'a.mdb': %2");
    EXPECT_EQ(strings::platformText(PlatformText::RowsChangedSinceRead, {"3", "4"}),
              "The rows have been changed since they were last read: 4 read, 3 there now.");
}
