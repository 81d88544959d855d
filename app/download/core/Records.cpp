#include "download_core/Records.h"

#include <algorithm>

#include "download_core/HexDigits.h"

namespace download {
namespace {

bool decimalDigits(const std::string& text, size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void updateHalfOfDay(const std::string& b2, std::string& ampmText) {
  if (!b2.empty() && b2[0] == '0') ampmText = "AM";
  if (!b2.empty() && b2[0] == '8') ampmText = "PM";
}

bool endOfData(const Packet& r) { return r[0] == "00" && r[1] == "00"; }

// The meter keeps no year: a day after today must be from last year.
int yearOf(int month, int day, CalendarDay today) {
  if (month > today.month || (month == today.month && day > today.day)) return today.year - 1;
  return today.year;
}

}  // namespace

DecodeResult decodeRecords(std::span<const Packet> records, int parseCount, CalendarDay today,
                           std::string& ampmText) {
  DecodeResult result;
  const size_t count = std::min(records.size(), static_cast<size_t>(std::max(parseCount, 0)));
  result.readings.reserve(count);

  for (size_t slot = 0; slot < count; ++slot) {
    const Packet& r = records[slot];
    // The closing record still sets the half of the day, as every decoded
    // record does; it is just not counted as a reading.
    if (endOfData(r)) {
      updateHalfOfDay(r[2], ampmText);
      break;
    }

    const com::Variant monthText = Dec(r[0]);
    const com::Variant dayText = Dec(r[1]);
    const com::Variant minuteText = Dec(r[3]);
    const int month = static_cast<int>(monthText.toInteger());
    const int day = static_cast<int>(dayText.toInteger());
    const int year = yearOf(month, day, today);
    // A record that names no real moment, or whose pressures are no
    // numbers, would store a reading nothing can read back: leave it out.
    if (!com::isValidCalendarDate(year, month, day)) continue;
    if (minuteText.toInteger() > 59) continue;
    // The meter keeps a 12-hour clock: an hour digit above 12 names no time
    // of day, and its Time text could never be matched on a later download.
    if (hr(r[2]).toInteger() > 12) continue;
    if (!decimalDigits(r[4], 2) || !decimalDigits(r[5], 2) || !decimalDigits(r[6], 2)) continue;

    updateHalfOfDay(r[2], ampmText);

    DecodedReading reading;
    reading.slot = static_cast<int>(slot);
    reading.date = monthText.toString() + "/" + dayText.toString() + "/" + std::to_string(year);
    reading.time = hr(r[2]).toString() + ":" + minuteText.toString() + " " + ampmText;
    reading.systolic = r[4].substr(0, 1) + r[5];
    reading.diastolic = r[4].substr(1, 1) + r[6];
    reading.pulse = Dec(r[7]);
    result.readings.push_back(std::move(reading));
  }
  return result;
}

}  // namespace download
