#pragma once
// Decoding of a zone's 8-byte records into readings.
//
// A record: b0 month, b1 day (hex numbers), b2 half of the day (high digit
// 0 = AM, 8 = PM) and hour (low digit), b3 minute (hex), b4 the hundreds of
// systolic (high) and diastolic (low), b5 and b6 their tens and units (BCD),
// b7 the pulse (hex). The meter stores no year: it is this year unless the
// day lies after today, then last year.

#include <span>
#include <string>
#include <vector>

#include "com/Variant.h"
#include "download_core/Clock.h"
#include "download_core/Packets.h"

namespace download {

struct DecodedReading {
  int slot = 0;           // 0-based index of the record in the zone's answer
  std::string date;       // "mm/dd/yyyy"
  std::string time;       // "h:mm AM"; hour 0 as "0", 1 to 15 as two digits
  std::string systolic;   // three characters, "098" below 100
  std::string diastolic;  // three characters
  com::Variant pulse;     // text "00".."09" below 10, else the number
};

struct DecodeResult {
  std::vector<DecodedReading> readings;  // in record order
  int storedCount() const { return static_cast<int>(readings.size()); }
};

// Decodes records 1 to parseCount (at most the records given). A record
// with b0 and b1 both "00" ends the zone's data. A record that cannot form
// a valid reading (month outside 1 to 12, a day its month and year lack,
// minute above 59, pressure digits that are not decimal) is skipped.
// ampmText carries the half of the day from record to record and from one
// download to the next: a record whose b2 starts with neither 0 nor 8 takes
// the last one seen (empty before the first).
DecodeResult decodeRecords(std::span<const Packet> records, int parseCount, CalendarDay today,
                           std::string& ampmText);

}  // namespace download
