// Planning a deletion: which positions go and which numbers the remaining
// readings of the zone carry afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "views/Renumbering.h"

namespace {

using Numbers = std::vector<std::optional<std::int64_t>>;
using views::DeletionPlan;

// Checks the plans that views::planSingleDeletion and views::planRangeDeletion return for the
// numbers of a zone's readings. A plan holds the 1-based span first..last to delete, a 1-based
// start renumberFrom within the list that remains, and the numbers to write from there on. apply()
// plays a plan on the loaded numbers so each case can compare the resulting numbers and the loaded
// positions that were written. Further tests cover numbers past 65535 and positions that must
// throw std::out_of_range.
Numbers contiguous(std::int64_t count) {
  Numbers n;
  for (std::int64_t k = 1; k <= count; ++k) n.push_back(k);
  return n;
}

// The list after the plan: each remaining reading's number, and the
// positions (as loaded) of the readings whose Number was written.
struct Outcome {
  // Numbers of the readings left, in list order, after the plan's numbers are written over them.
  Numbers numbers;
  // Positions as loaded, so a plan that writes nothing leaves this empty.
  std::vector<std::int64_t> written;
};

// Keeps each loaded position outside first..last, then writes plan.numbers[i] to remaining entry
// renumberFrom-1+i; at() throws if the plan runs past the remaining list. For "single 3 of 5" the
// remaining positions are {1, 2, 4, 5}, and writing {3, 4} from renumberFrom 3 gives {1, 2, 3, 4}
// with written {4, 5}.
Outcome apply(const Numbers& loaded, const DeletionPlan& plan) {
  Outcome out;
  // Loaded position of each remaining reading, indexed like out.numbers.
  std::vector<std::int64_t> positions;
  for (std::int64_t q = 1; q <= static_cast<std::int64_t>(loaded.size()); ++q) {
    if (q >= plan.first && q <= plan.last) continue;
    positions.push_back(q);
    out.numbers.push_back(loaded[static_cast<size_t>(q - 1)]);
  }
  for (size_t i = 0; i < plan.numbers.size(); ++i) {
    const size_t at = static_cast<size_t>(plan.renumberFrom - 1) + i;
    out.numbers.at(at) = plan.numbers[i];
    out.written.push_back(positions.at(at));
  }
  return out;
}

struct Case {
  const char* name;
  Numbers loaded;
  bool single;
  std::int64_t a, b;  // the position, or the range
  Numbers after;
  std::vector<std::int64_t> written;
};

TEST(Renumbering, KeepsTheZoneNumberedFromOneInListOrder) {
  const std::optional<std::int64_t> none;
  // In "range in a gapped zone" the remaining numbers are {1, 1, 2, 7}; the expected {1, 2, 3, 4}
  // rewrites positions 2, 3 and 5 but not 1, whose number is already 1.
  const std::vector<Case> cases = {
      {"single 3 of 5", contiguous(5), true, 3, 3, {1, 2, 3, 4}, {4, 5}},
      {"single 5 of 5: nothing renumbered", contiguous(5), true, 5, 5, {1, 2, 3, 4}, {}},
      {"single 1 of 5: all renumbered", contiguous(5), true, 1, 1, {1, 2, 3, 4}, {2, 3, 4, 5}},
      {"single 2 of 5", contiguous(5), true, 2, 2, {1, 2, 3, 4}, {3, 4, 5}},
      {"the only reading", contiguous(1), true, 1, 1, {}, {}},
      {"range 2-4 of 6", contiguous(6), false, 2, 4, {1, 2, 3}, {5, 6}},
      {"range 3-3 of 5", contiguous(5), false, 3, 3, {1, 2, 3, 4}, {4, 5}},
      {"range 1-n", contiguous(4), false, 1, 4, {}, {}},
      {"range 1-2 of 4", contiguous(4), false, 1, 2, {1, 2}, {3, 4}},
      {"range to the end", contiguous(4), false, 3, 4, {1, 2}, {}},
      // A zone numbered with gaps: a single deletion renumbers only from the
      // reading before it on; a range deletion renumbers the whole zone.
      {"single in a gapped zone", {1, 1, 2, 5, 7}, true, 4, 4, {1, 1, 3, 4}, {3, 5}},
      {"single first in a gapped zone", {1, 1, 2, 5, 7}, true, 1, 1, {1, 2, 3, 4}, {4, 5}},
      {"range in a gapped zone", {1, 1, 2, 5, 7}, false, 4, 4, {1, 2, 3, 4}, {2, 3, 5}},
      {"readings without a number", {none, 2, 3, none}, false, 2, 2, {1, 2, 3}, {1, 3, 4}},
      {"single last after a reading without a number", {none, 2, 3}, true, 3, 3, {none, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Single cases pass a == b, so both kinds are checked against first and last alike.
    const DeletionPlan plan =
        c.single ? views::planSingleDeletion(c.loaded, c.a) : views::planRangeDeletion(c.loaded, c.a, c.b);
    EXPECT_EQ(plan.first, c.a);
    EXPECT_EQ(plan.last, c.b);
    const Outcome out = apply(c.loaded, plan);
    EXPECT_EQ(out.numbers, c.after);
    EXPECT_EQ(out.written, c.written);
  }
}

TEST(Renumbering, NumbersGoBeyondSixteenBits) {
  const Numbers loaded = contiguous(70000);
  const DeletionPlan plan = views::planRangeDeletion(loaded, 100, 1099);
  EXPECT_EQ(plan.renumberFrom, 100);
  // 70000 readings minus the 1000 deleted and the 99 before them leaves 68901 to renumber, from
  // 100 up to 69000.
  ASSERT_EQ(plan.numbers.size(), 70000u - 1000u - 99u);
  EXPECT_EQ(plan.numbers.front(), 100);
  EXPECT_EQ(plan.numbers.back(), 69000);
}

TEST(Renumbering, PositionsOutsideTheListAreRefused) {
  const Numbers five = contiguous(5);
  // Position 0, a position past the end, a reversed range and any position in an empty list all
  // throw.
  EXPECT_THROW(views::planSingleDeletion(five, 0), std::out_of_range);
  EXPECT_THROW(views::planSingleDeletion(five, 6), std::out_of_range);
  EXPECT_THROW(views::planRangeDeletion(five, 4, 2), std::out_of_range);
  EXPECT_THROW(views::planRangeDeletion(five, 0, 2), std::out_of_range);
  EXPECT_THROW(views::planRangeDeletion(five, 2, 6), std::out_of_range);
  EXPECT_THROW(views::planSingleDeletion({}, 1), std::out_of_range);
}

}  // namespace
