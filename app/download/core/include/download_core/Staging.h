#pragma once
// The order in which decoded readings go into the staging table: newest
// first, numbered in time order from 1 for the oldest.

#include <cstddef>
#include <span>
#include <vector>

#include "download_core/Records.h"

namespace download {

struct StagedRow {
  int number;           // position in time order, 1 = oldest
  std::size_t reading;  // index into the decoded readings
};

// A zone that is not full holds its readings oldest first from slot 0. A
// full zone is a ring: slot zoneCount - 1 is the newest, slot zoneCount the
// oldest, so time order runs from slot zoneCount to the end and on from
// slot 0. Only readings decoded in this download are staged; zoneCount is
// bounded to 0..parseCount.
std::vector<StagedRow> stagingOrder(std::span<const DecodedReading> readings, int parseCount,
                                    int zoneCount, bool zoneFull);

}  // namespace download
