#pragma once
// What one click of "Delete" does to a zone's readings: which positions of
// the dialog's list go, and which Number each remaining reading carries
// afterwards, so that the zone stays numbered 1, 2, 3, ... in list order.
//
// Positions are 1-based places in the list as the dialog loaded it (by
// Number, then Date, then Time). Numbers are at least 32-bit.

#include <cstdint>
#include <optional>
#include <vector>

namespace views {

struct DeletionPlan {
  std::int64_t first = 0, last = 0;  // the positions deleted, first..last
  // The rows to renumber, counted in the list after the deletion: the row
  // at position renumberFrom + i takes numbers[i]. Empty when no row's
  // Number changes.
  std::int64_t renumberFrom = 0;
  std::vector<std::int64_t> numbers;
};

// numbers: the Number of each position of the list as loaded (nothing for
// a reading without a whole Number).

// The reading at position p goes. The readings from the one before it to
// the last carry their new positions; the ones further up keep their
// Numbers. When p is the first, every reading is renumbered; when it is
// the last, none. p must lie in 1..numbers.size().
DeletionPlan planSingleDeletion(const std::vector<std::optional<std::int64_t>>& numbers, std::int64_t p);

// The readings at positions a..b go and every other reading carries its
// new position. 1 <= a <= b <= numbers.size().
DeletionPlan planRangeDeletion(const std::vector<std::optional<std::int64_t>>& numbers, std::int64_t a,
                               std::int64_t b);

}  // namespace views
