#include "download_core/Clock.h"

#include <ctime>
#include <thread>

namespace download {
namespace {

int systemSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_sec;
}

// The wait only compares whole seconds; a short sleep between two reads
// keeps it from spinning.
void systemPause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

std::chrono::milliseconds systemMonotonic() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

CalendarDay localToday() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

int elapsedSeconds(int t0, int seconds) { return seconds >= t0 ? seconds - t0 : seconds + 60 - t0; }

DownloadClock systemClock() { return {systemSeconds, systemPause, localToday, systemMonotonic}; }

}  // namespace download
