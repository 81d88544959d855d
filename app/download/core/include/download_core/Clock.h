#pragma once
// Calendar and clock helpers of the download, and the clock it reads.

#include <chrono>
#include <functional>

namespace download {

struct CalendarDay {
  int year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// Today by the local clock.
CalendarDay localToday();

// Whole seconds since t0 by the seconds field of the clock (0 to 59),
// allowing for one roll-over of the minute.
int elapsedSeconds(int t0, int seconds);

// The clock of a download: the seconds field (0 to 59) of the time of day
// and a short pause between two reads of it (the wait before the zone),
// today's date (the year of the records), and a time that only ever moves
// forward (the limit on the whole exchange with the meter).
struct DownloadClock {
  std::function<int()> seconds;
  std::function<void()> pause;
  std::function<CalendarDay()> today;
  std::function<std::chrono::milliseconds()> monotonic;
};

// The computer's own clocks.
DownloadClock systemClock();

}  // namespace download
