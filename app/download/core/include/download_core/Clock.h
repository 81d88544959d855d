#pragma once
// Calendar and clock helpers of the download.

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

}  // namespace download
