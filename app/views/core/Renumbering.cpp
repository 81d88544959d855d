#include "views/Renumbering.h"

#include <stdexcept>

namespace views {

namespace {

// Deletes first..last and numbers the rows from position `from` (after the
// deletion) on by their positions, leaving out the leading ones that carry
// that number already.
DeletionPlan plan(const std::vector<std::optional<std::int64_t>>& numbers, std::int64_t first, std::int64_t last,
                  std::int64_t from) {
  const auto count = static_cast<std::int64_t>(numbers.size());
  if (first < 1 || last < first || last > count) throw std::out_of_range("The positions lie outside the list.");
  DeletionPlan p;
  p.first = first;
  p.last = last;
  const std::int64_t deleted = last - first + 1;
  const std::int64_t remaining = count - deleted;
  // The number a row now at position q (after the deletion) carries today.
  auto current = [&](std::int64_t q) {
    const std::int64_t loaded = q < first ? q : q + deleted;
    return numbers[static_cast<size_t>(loaded - 1)];
  };
  std::int64_t q = from;
  while (q <= remaining && current(q) == q) ++q;
  if (q > remaining) return p;
  p.renumberFrom = q;
  p.numbers.reserve(static_cast<size_t>(remaining - q + 1));
  for (; q <= remaining; ++q) p.numbers.push_back(q);
  return p;
}

}  // namespace

DeletionPlan planSingleDeletion(const std::vector<std::optional<std::int64_t>>& numbers, std::int64_t p) {
  const auto remaining = static_cast<std::int64_t>(numbers.size()) - 1;
  // The last reading leaves nothing behind it to renumber.
  const std::int64_t from = p > remaining ? remaining + 1 : p == 1 ? 1 : p - 1;
  return plan(numbers, p, p, from);
}

DeletionPlan planRangeDeletion(const std::vector<std::optional<std::int64_t>>& numbers, std::int64_t a,
                               std::int64_t b) {
  return plan(numbers, a, b, 1);
}

}  // namespace views
