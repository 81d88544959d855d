// The save window's check and Save's tail removal on a zone of 100,000
// stored readings and a full download of 99.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "download_core/NewReadings.h"

namespace {

using download::ReadingCells;

// Builds synthetic rows four per day: k = 5 gives day 1 and slot 1, so the cells are 02/02/1950,
// 4:05 AM, 095 and 055.
std::vector<ReadingCells> zone(int count) {
  std::vector<ReadingCells> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int day = k / 4, slot = k % 4;
    char date[32], time[32], sys[8], dia[8];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", 1 + day % 12, 1 + day % 28, 1950 + day / 336);
    std::snprintf(time, sizeof time, "%d:%02d %s", 1 + slot * 3, k % 60, slot < 2 ? "AM" : "PM");
    std::snprintf(sys, sizeof sys, "%03d", 90 + k % 90);
    std::snprintf(dia, sizeof dia, "%03d", 50 + k % 50);
    rows.push_back({date, time, sys, dia});
  }
  return rows;
}

const std::vector<ReadingCells>& stored() {
  // The function-local static builds the 100,000 rows once, on first call, outside every timed
  // loop.
  static const auto rows = zone(100000);
  return rows;
}

// Copies the last count rows of stored(), so the staged set is exactly the stored tail.
std::vector<ReadingCells> newestOfStored(int count) {
  return {stored().end() - count, stored().end()};
}

void BM_NewReadingsCheck(benchmark::State& state) {
  // All 99 staged rows are the newest stored ones, so the check runs over a full download that is
  // already stored.
  const auto staged = newestOfStored(99);
  for (auto _ : state) benchmark::DoNotOptimize(download::NewReadingsCheck(staged, stored()));
}
BENCHMARK(BM_NewReadingsCheck)->Unit(benchmark::kMillisecond);

void BM_RepeatedTail(benchmark::State& state) {
  auto staged = newestOfStored(50);
  // Keeps 50 stored rows and pads to 99 with 49 copies of one later reading.
  staged.resize(99, ReadingCells{"12/31/2099", "1:00 PM", "120", "080"});
  // The check runs once, untimed; only repeatedTail is measured.
  const auto check = download::NewReadingsCheck(staged, stored());
  for (auto _ : state) benchmark::DoNotOptimize(download::repeatedTail(check, staged, stored()));
}
BENCHMARK(BM_RepeatedTail)->Unit(benchmark::kMillisecond);

}  // namespace
