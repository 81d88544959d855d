// The names of the string-table ids against the table itself.
#include "strings/TextIds.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <map>
#include <type_traits>
#include <vector>

#include "strings/StringTable.h"

namespace {

// Every id that strings::textIds names, in the order of its members. TextIds
// holds ints only, with nothing between them, so it reads as one array.
std::vector<int> namedIds()
{
    using strings::TextIds;
    static_assert(std::has_unique_object_representations_v<TextIds> && sizeof(TextIds) % sizeof(int) == 0);
    const auto ids = std::bit_cast<std::array<int, sizeof(TextIds) / sizeof(int)>>(strings::textIds);
    return {ids.begin(), ids.end()};
}

} // namespace

TEST(TextIds, EveryNameHasATextInEveryLanguage)
{
    const std::vector<int> ids = namedIds();
    ASSERT_FALSE(ids.empty());
    for (int id : ids) {
        for (int offset : {0, 1000, 2000}) {
            const char* text = strings::lookup(id + offset);
            EXPECT_TRUE(text != nullptr && *text != '\0') << "id " << id << " has no text at " << id + offset;
        }
    }
}

TEST(TextIds, NoTwoNamesShareAnId)
{
    std::map<int, int> names; // id -> how many names it has
    for (int id : namedIds())
        ++names[id];
    for (auto [id, count] : names)
        EXPECT_EQ(count, 1) << "id " << id;
}
