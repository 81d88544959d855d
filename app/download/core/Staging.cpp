/*
 * Turns decoded readings into staging rows: their indices are sorted by slot, a full ring is
 * rotated so slot zoneCount leads, and the rows come out newest first, each with its 1-based time
 * position.
 */
#include "download_core/Staging.h"

#include <algorithm>
#include <numeric>

namespace download {

std::vector<StagedRow> stagingOrder(std::span<const DecodedReading> readings, int parseCount,
                                    int zoneCount, bool zoneFull) {
  std::vector<std::size_t> timeOrder(readings.size());
  std::iota(timeOrder.begin(), timeOrder.end(), std::size_t{0});
  std::stable_sort(timeOrder.begin(), timeOrder.end(),
                   [&](std::size_t a, std::size_t b) { return readings[a].slot < readings[b].slot; });

  if (zoneFull) {
    // The ring's oldest reading sits in slot c: slots c.. come first.
    const int c = std::clamp(zoneCount, 0, std::max(parseCount, 0));
    // Example: full zone, zoneCount 2, slots 0 to 4 give the time order 2, 3, 4, 0, 1.
    std::stable_partition(timeOrder.begin(), timeOrder.end(),
                          [&](std::size_t i) { return readings[i].slot >= c; });
  }

  std::vector<StagedRow> rows;
  rows.reserve(timeOrder.size());
  for (std::size_t k = timeOrder.size(); k-- > 0;)
    rows.push_back({static_cast<int>(k + 1), timeOrder[k]});
  return rows;
}

}  // namespace download
