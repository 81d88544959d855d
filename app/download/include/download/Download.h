#pragma once
// State of the PC-Link download that lives as long as the program: the
// buffers of the last download, which the save window reuses, and the
// clock the download reads. Tests replace the clock and today's date here.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "com/Variant.h"
#include "download_core/Clock.h"

namespace download {

// Any failure of the download that is not the meter's own answer: the
// library missing or failing, the database refusing the staged readings.
inline constexpr int DownloadFailedMessage = 372;  // "Download failed!!"

// The 32 status bytes of the last download as hex texts (entry 32 is never
// written).
extern std::array<std::string, 33> statusBytes;
// Packet p of the last zone answer at 8p to 8p + 7; Save keeps its copy of
// the readings to insert here too, six slots per reading.
extern std::array<com::Variant, 817> downloadBuffer;
// Reading m of the last download at 6m to 6m + 5: number, Date, Time,
// Systolic, Diastolic, Pulse.
extern std::array<com::Variant, 613> parsedReadings;

// The clock of the download: the seconds field (0 to 59) of the time of
// day, a short pause between two reads of it, and today's date.
struct DownloadClock {
  std::function<int()> seconds;
  std::function<void()> pause;
  std::function<CalendarDay()> today;
};

const DownloadClock& downloadClock();

namespace testing {

// Replaces the parts of the clock that are set; an empty argument brings
// back the system clock.
void setClock(DownloadClock clock);
void resetClock();

// Runs after each reading Save inserts, inside its transaction, with the
// number inserted so far. Tests use it to fail or to stop the process
// part-way through.
void setSaveInsertHook(std::function<void(int inserted)> hook);
const std::function<void(int)>& saveInsertHook();

// Sees every call the download makes of the meter library, by name
// ("create", "opendevice", "Writedevice", "Readdevice", "closedevice", and
// "release" when the object is let go).
void setMeterCallLog(std::function<void(std::string_view call)> log);
const std::function<void(std::string_view)>& meterCallLog();

}  // namespace testing

}  // namespace download
