#include "download_core/Clock.h"

#include <ctime>

namespace download {

CalendarDay localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

int elapsedSeconds(int t0, int seconds) { return seconds >= t0 ? seconds - t0 : seconds + 60 - t0; }

}  // namespace download
