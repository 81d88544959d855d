/*
 * Checks stagingOrder, which takes decoded readings with their zone slots, the zone capacity, the
 * meter's count and whether the zone is full, and returns rows naming a reading by index and
 * giving it a number. The staged helper maps each row back to the reading's slot, and run builds
 * the expected pairs with falling slots and falling numbers, joined by the + operator. In the
 * expected orders, numbers run from the count of readings staged down to 1, newest reading first.
 */
#include "download_core/Staging.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace download {
namespace {

std::vector<DecodedReading> decodedSlots(std::vector<int> slots) {
  std::vector<DecodedReading> readings;
  for (int s : slots) {
    DecodedReading r;
    r.slot = s;
    readings.push_back(r);
  }
  return readings;
}

std::vector<int> allSlots(int n) {
  std::vector<int> s;
  for (int i = 0; i < n; ++i) s.push_back(i);
  return s;
}

// (slot, number) in staging order.
std::vector<std::pair<int, int>> staged(const std::vector<DecodedReading>& readings, int n, int c, bool full) {
  std::vector<std::pair<int, int>> out;
  for (const StagedRow& row : stagingOrder(readings, n, c, full))
    out.emplace_back(readings.at(row.reading).slot, row.number);
  return out;
}

std::vector<std::pair<int, int>> run(int fromSlot, int toSlot, int fromNumber) {
  std::vector<std::pair<int, int>> out;
  // For example run(9, 0, 60) gives (9, 60), (8, 59) and so on down to (0, 51).
  for (int s = fromSlot, num = fromNumber; s >= toSlot; --s, --num) out.emplace_back(s, num);
  return out;
}

std::vector<std::pair<int, int>> operator+(std::vector<std::pair<int, int>> a,
                                           const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Staging, ZoneNotFullGoesNewestFirst) {
  EXPECT_EQ(staged(decodedSlots(allSlots(5)), 5, 5, false), run(4, 0, 5));
}

TEST(Staging, FullZoneFollowsTheRing) {
  const auto readings = decodedSlots(allSlots(60));
  // In a full ring the count marks the newest slot: slots 9 down to 0 come first, then 59 down to
  // 10, so the oldest is staged last with number 1.
  EXPECT_EQ(staged(readings, 60, 10, true), run(9, 0, 60) + run(59, 10, 50));
  EXPECT_EQ(staged(readings, 60, 60, true), run(59, 0, 60));
  // A count outside the ring is bounded to it.
  EXPECT_EQ(staged(readings, 60, 75, true), run(59, 0, 60));
  EXPECT_EQ(staged(readings, 60, -2, true), run(59, 0, 60));
}

TEST(Staging, OnlyDecodedReadingsAreStagedAndNumbersStayContiguous) {
  // Capacity 6, count 2, slot 4 skipped: time order is slots 2, 3, 5, 0, 1.
  EXPECT_EQ(staged(decodedSlots({0, 1, 2, 3, 5}), 6, 2, true),
            (std::vector<std::pair<int, int>>{{1, 5}, {0, 4}, {5, 3}, {3, 2}, {2, 1}}));
  // Decoding that stopped early in a full zone: only slots 0 to 2 exist.
  EXPECT_EQ(staged(decodedSlots({0, 1, 2}), 6, 2, true),
            (std::vector<std::pair<int, int>>{{1, 3}, {0, 2}, {2, 1}}));
  EXPECT_EQ(staged(decodedSlots({0, 2, 3}), 4, 4, false),
            (std::vector<std::pair<int, int>>{{3, 3}, {2, 2}, {0, 1}}));
  EXPECT_TRUE(stagingOrder({}, 60, 10, true).empty());
}

}  // namespace
}  // namespace download
