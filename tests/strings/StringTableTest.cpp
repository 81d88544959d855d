/*
 * Checks the string table against fixed expectations. The three language blocks at offsets 0, 1000
 * and 2000 must hold exactly the same relative ids, and the English texts must match word for
 * word, blanks included. The six tab places of each panel role must agree and the hour lists must
 * run in order. The two Chinese blocks must be translated, keep their end blanks and decode as
 * strict UTF-8. The helpers serve every test: blockIds lists the relative ids, text turns a
 * missing entry into a readable marker, and decodeUtf8 with isCjk decides whether a text holds
 * Chinese characters.
 */
#include "strings/StringTable.h"
#include "strings/TextIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each language block starts at one of these; the English block is the one at 0.
constexpr int Offsets[] = {0, 1000, 2000};

// The ids every language block holds, relative to its offset.
std::vector<int> blockIds()
{
    // Inclusive ranges that together hold 298 ids, e.g. {5, 186} alone gives 182 and {200, 252}
    // gives 53.
    const std::pair<int, int> ranges[] = {
        {0, 0},     {5, 186},   {200, 252}, {257, 264}, {268, 270}, {300, 306}, {310, 310},
        {320, 323}, {330, 330}, {340, 340}, {350, 350}, {360, 383}, {400, 411},
    };
    std::vector<int> ids;
    for (auto [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            ids.push_back(id);
    return ids;
}

std::string text(int id)
{
    const char* t = strings::lookup(id);
    // A missing entry becomes a marker rather than a null pointer, so a comparison fails with a
    // message naming the id instead of crashing.
    return t ? std::string(t) : std::string("<no text at " + std::to_string(id) + ">");
}

// Decodes UTF-8 strictly; false on any malformed, overlong or surrogate sequence.
bool decodeUtf8(const std::string& s, std::vector<char32_t>& out)
{
    out.clear();
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; a continuation byte or anything from 0xF8 up gives 0 and is rejected.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        // 0x7F >> len keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            // Every following byte must have the form 10xxxxxx.
            if ((c >> 6) != 2)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // The minimum per length rejects overlong forms: C0 80 decodes to 0, which is below 0x80,
        // so it fails; values past U+10FFFF and UTF-16 surrogates fail too.
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

bool isCjk(char32_t cp)
{
    // CJK Unified Ideographs, Extension A, the Compatibility Ideographs and the whole of plane 2.
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

std::size_t leadingBlanks(const std::string& s)
{
    // A string of blanks only counts as all blanks, so "   " gives 3, while "  Last Name" gives 2.
    return s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' ');
}

std::size_t trailingBlanks(const std::string& s)
{
    const auto last = s.find_last_not_of(' ');
    // As with leadingBlanks, an all-blank string gives its full length, so such a text matches on
    // both ends.
    return last == std::string::npos ? s.size() : s.size() - 1 - last;
}

} // namespace

// The expected list is ascending because each block is ascending and its largest relative id, 411,
// lies below the next offset; 298 ids in three blocks make 894 that ids() must return in that
// order. The scan from -50 to 3500 proves every gap between and around the blocks is empty, and
// the two int extremes are probed as well.
TEST(StringTableIds, EveryBlockHoldsExactlyTheListedIds)
{
    std::vector<int> expected;
    for (int offset : Offsets)
        for (int id : blockIds())
            expected.push_back(offset + id);
    ASSERT_EQ(blockIds().size(), 298u);

    EXPECT_EQ(strings::ids(), expected);

    const std::set<int> present(expected.begin(), expected.end());
    for (int id = -50; id <= 3500; ++id) {
        if (present.count(id))
            EXPECT_NE(strings::lookup(id), nullptr) << "id " << id;
        else
            EXPECT_EQ(strings::lookup(id), nullptr) << "id " << id;
    }
    EXPECT_EQ(strings::lookup(INT_MIN), nullptr);
    EXPECT_EQ(strings::lookup(INT_MAX), nullptr);
}

// Blanks count: one leading blank as in id 8, two as in 303, and trailing ones as in 366 and 374
// must all survive exactly.
TEST(StringTableEnglish, QuotedTextsKeepTheirBlanks)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Print"},
        {5, "PC-Link"},
        {6, "Edit"},
        {7, "Exit"},
        {8, " Delete Data"},
        {9, " Print Data"},
        {10, " View Chart"},
        {173, "Please wait a moment !!"},
        {174, "Complete!!!"},
        {175, "label1"},
        {176, "Last Name"},
        {177, "First Name"},
        {178, "Label23"},
        {179, "Number"},
        {180, "Date"},
        {181, "Time"},
        {182, "Systolic"},
        {183, "Diastolic"},
        {184, "Pulse"},
        {185, "Compare Systolic Data"},
        {186, "Compare Diastolic Data"},
        // chart window
        {200, "Show data"},
        {201, "Show All Readings"},
        {202, "Reading Data by Time Period"},
        {252, "to"},
        {257, "Previous"},
        {258, "Next"},
        {259, "Data No."},
        {260, "Date"},
        {261, "Time"},
        {262, "Systolic"},
        {263, "Diastolic"},
        {264, "Pulse"},
        {268, "Print"},
        {269, "Return"},
        {270, "User Name"},
        // zone-name editor
        {300, "Save"},
        {301, "Cancel"},
        {302, "save"},
        {303, "  Last Name"},
        {304, "  First Name"},
        {305, "Zone No."},
        {306, "zoneno2"},
        // result lists and save window
        {310, "EXIT"},
        {330, "EXIT"},
        {340, "EXIT"},
        {350, "EXIT"},
        {320, "Cancel"},
        {321, "Save"},
        {322, "Last Name"},
        {323, "First Name"},
        // delete dialog
        {360, "Delete"},
        {361, "Delete one Data"},
        {362, "Delete Data From"},
        {363, "to"},
        {364, "First Name"},
        {365, "Last Name"},
        // message prompts
        {366, "No Data!!     "},
        {367, "First Date must less than Second Date"},
        {368, "No data between this range!!"},
        {370, "Please disconnect Blood Pressure Meter from USB port and connect it again!!"},
        {371, "No Blood Pressure Meter!! Please plug in the USB port!!"},
        {373, "No Printer!!"},
        {374, "Do you want to print this picture? "},
        {377, "Please key in your first name!! "},
        {378, "Text is too long!! "},
        {379, "NO NEW DATA!!!"},
        {380, "Please key in number greater than ' 0' !!"},
        {381, "Please key in number!! "},
        {382, "Key in over range !!!"},
        {383, "Please key any Data!!!"},
        // readings report
        {400, "%P"},
        {401, "Total pages"},
        {402, "No."},
        {403, "Date"},
        {404, "Systolic"},
        {405, "Time"},
        {406, "Diastolic"},
        {407, "Pulse"},
        {408, "FirstName"},
        {409, "LastName"},
        {410, "%p"},
        {411, "page"},
    };
    for (auto [id, expected] : cases)
        EXPECT_EQ(text(id), expected) << "id " << id;
}

// All six tab places of one panel role carry the same text in every language,
// and the English text is the role's.
TEST(StringTablePanels, EveryTabPlaceOfARoleReadsTheSame)
{
    using strings::AverageGroupIds;
    using strings::CompareGroupIds;
    using strings::ZonePanelIds;
    // The six places are read out of the main window's ids, one ZonePanelIds each.
    const strings::MainWindowIds& main = strings::textIds.mainWindow;
    const ZonePanelIds places[] = {main.layout3Tab1, main.layout3Tab2, main.layout3Tab3,
                                   main.layout2Tab1, main.layout2Tab2, main.layout1};

    struct Role {
        const char* english;
        std::vector<int> ids; // one a tab place
    };
    std::vector<Role> roles;
    // Member pointers let one loop read the same role out of every place, so each role collects
    // six ids, one per place.
    const std::pair<const char*, int AverageGroupIds::*> averageRoles[] = {
        {"Average", &AverageGroupIds::button},     {"Average Data by Date", &AverageGroupIds::byDate},
        {"Average All Data", &AverageGroupIds::allData}, {"to", &AverageGroupIds::to},
        {"Systolic", &AverageGroupIds::systolic},  {"Diastolic", &AverageGroupIds::diastolic},
        {"Pulse", &AverageGroupIds::pulse},
    };
    for (auto [english, id] : averageRoles) {
        Role role{english, {}};
        for (const ZonePanelIds& place : places)
            role.ids.push_back(place.average.*id);
        roles.push_back(role);
    }
    const std::pair<const char*, int CompareGroupIds::*> compareRoles[] = {
        {"Minimum", &CompareGroupIds::minimum},   {"Maximum", &CompareGroupIds::maximum},
        {"Compare Data by Date", &CompareGroupIds::byDate}, {"Compare All Data", &CompareGroupIds::allData},
        {"to", &CompareGroupIds::to},             {"Date", &CompareGroupIds::date},
        {"Time", &CompareGroupIds::time},         {"Systolic", &CompareGroupIds::systolic},
        {"Diastolic", &CompareGroupIds::diastolic}, {"Pulse", &CompareGroupIds::pulse},
    };
    // place.*group.*id reads the group first and then the role in it; ten compare roles for each
    // of two groups plus the seven average roles make 27 roles.
    for (auto group : {&ZonePanelIds::compareSystolic, &ZonePanelIds::compareDiastolic})
        for (auto [english, id] : compareRoles) {
            Role role{english, {}};
            for (const ZonePanelIds& place : places)
                role.ids.push_back(place.*group.*id);
            roles.push_back(role);
        }

    std::set<int> covered;
    for (const Role& role : roles) {
        for (int id : role.ids) {
            // The English text must be the role's exactly at every place.
            EXPECT_EQ(text(id), role.english) << "id " << id;
            covered.insert(id);
        }
        // The Chinese blocks are not compared with fixed texts, only each place with the role's
        // first place.
        for (int offset : {1000, 2000})
            for (int id : role.ids)
                EXPECT_EQ(text(offset + id), text(offset + role.ids[0]))
                    << "id " << offset + id << " differs from " << offset + role.ids[0];
    }
    // The roles cover the panel block 11-172 without a gap.
    EXPECT_EQ(covered.size(), 162u);
    // 27 roles of six ids make 162 inserts, and 172 - 11 + 1 is also 162, so with these ends the
    // set can only be the whole block: no id missing and none shared by two roles.
    EXPECT_EQ(*covered.begin(), 11);
    EXPECT_EQ(*covered.rbegin(), 172);
}

// Each to item is one hour after the from item at the same index, so the to list is the from list
// shifted by one and ends at 12 AM. Single-digit hours carry two leading blanks, which the
// comparison keeps.
TEST(StringTableHours, ListsHoldTheHoursOfTheDayInListOrder)
{
    const char* const fromHours[strings::HourItemCount] = {
        "12 AM",  "  1 AM", "  2 AM", "  3 AM", "  4 AM", "  5 AM", "  6 AM", "  7 AM",
        "  8 AM", "  9 AM", "10 AM",  "11 AM",  "12 PM",  "  1 PM", "  2 PM", "  3 PM",
        "  4 PM", "  5 PM", "  6 PM", "  7 PM", "  8 PM", "  9 PM", "10 PM",  "11 PM",
    };
    const char* const toHours[strings::HourItemCount] = {
        "  1 AM", "  2 AM", "  3 AM", "  4 AM", "  5 AM", "  6 AM", "  7 AM", "  8 AM",
        "  9 AM", "10 AM",  "11 AM",  "12 PM",  "  1 PM", "  2 PM", "  3 PM", "  4 PM",
        "  5 PM", "  6 PM", "  7 PM", "  8 PM", "  9 PM", "10 PM",  "11 PM",  "12 AM",
    };
    for (int k = 0; k < strings::HourItemCount; ++k) {
        EXPECT_EQ(text(strings::FromHourFirstId + k), fromHours[k]) << "item " << k;
        EXPECT_EQ(text(strings::ToHourFirstId + k), toHours[k]) << "item " << k;
    }
    EXPECT_EQ(text(251), "12 AM");
}

// Some entries, such as 1178, 2178, 1400 and 1402, equal their English texts, matching the kept
// ids below; 1175 is kept while 2175 is translated.
TEST(StringTableChinese, TextsThePartsGiveStandAsGiven)
{
    const std::pair<int, const char*> cases[] = {
        {1007, "離開"},    {2007, "退出"},   {1011, "平均值"},  {1185, "收縮壓"},
        {1186, "舒張壓"},  {1175, "label1"}, {2175, "标注1"},   {1178, "Label23"},
        {2178, "Label23"}, {1179, "序號"},   {1180, "日期"},    {1181, "時間"},
        {1182, "收縮壓"},  {1183, "舒張壓"}, {1184, "心跳"},    {2179, "编号"},
        {2180, "日期"},    {2181, "时间"},   {2182, "收缩压"},  {2183, "舒张压"},
        {2184, "脉搏"},    {1400, "%P"},     {2400, "%P"},      {1402, "No."},
        {2402, "No."},     {1410, "%p"},     {2410, "%p"},
    };
    for (auto [id, expected] : cases)
        EXPECT_EQ(text(id), expected) << "id " << id;
}

// Texts that every language keeps as they are: placeholders that a window
// overwrites, the report's page fields, and the hour items that the chart's
// time filter parses back.
static std::set<int> sameInEveryLanguage(int offset)
{
    // Ids kept untranslated in both Chinese blocks; 175 is kept only in the block at 1000, while
    // the block at 2000 translates it.
    std::set<int> same = {178, 306, 400, 402, 410};
    if (offset == 1000)
        same.insert(175);
    // The 49 ids from 203 to 251 inclusive.
    for (int id = 203; id <= 251; ++id)
        same.insert(id);
    return same;
}

TEST(StringTableChinese, EveryTextIsTranslatedUnlessKeptByDesign)
{
    // Decoding is asserted first so isCjk runs on code points, not bytes; a kept id must equal
    // English exactly, and every other id must both differ from English and hold at least one CJK
    // character.
    for (int offset : {1000, 2000}) {
        const std::set<int> same = sameInEveryLanguage(offset);
        for (int id : blockIds()) {
            const std::string english = text(id);
            const std::string chinese = text(offset + id);
            std::vector<char32_t> cps;
            ASSERT_TRUE(decodeUtf8(chinese, cps)) << "id " << offset + id;
            const bool hasCjk = std::any_of(cps.begin(), cps.end(), isCjk);
            if (same.count(id)) {
                EXPECT_EQ(chinese, english) << "id " << offset + id;
            } else {
                EXPECT_NE(chinese, english) << "id " << offset + id << " left in English";
                EXPECT_TRUE(hasCjk) << "id " << offset + id << ": " << chinese;
            }
        }
    }
}

// Leading and trailing blanks line texts up on the windows, so every language
// keeps the English text's blanks at both ends.
TEST(StringTableChinese, TranslationsKeepTheBlanksAtBothEnds)
{
    // Each Chinese text is compared with the English text at the same relative id.
    for (int offset : {1000, 2000}) {
        for (int id : blockIds()) {
            const std::string english = text(id);
            const std::string chinese = text(offset + id);
            EXPECT_EQ(leadingBlanks(chinese), leadingBlanks(english)) << "id " << offset + id;
            EXPECT_EQ(trailingBlanks(chinese), trailingBlanks(english)) << "id " << offset + id;
        }
    }
}

TEST(StringTableEncoding, EveryTextIsNonEmptyUtf8WithoutControlCharacters)
{
    // Walks strings::ids() rather than blockIds, so an entry outside the listed ranges is checked
    // too.
    for (int id : strings::ids()) {
        const std::string t = text(id);
        std::vector<char32_t> cps;
        ASSERT_TRUE(decodeUtf8(t, cps)) << "id " << id;
        EXPECT_FALSE(cps.empty()) << "id " << id;
        for (char32_t cp : cps)
            EXPECT_FALSE(cp < 0x20 || cp == 0x7F || cp == 0xFEFF) << "id " << id;
    }
}
