/*
 * Maps a zone value to one of three fixed rows, checks each packet of a zone answer against the
 * start and end markers, and works out how many records to decode. Erased records are cleared to
 * empty ones before zoneHoldsNoReading looks at record 1.
 */
#include "download_core/Zones.h"

#include <algorithm>

#include "strings/TextIds.h"


namespace download {
namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

// fullValues are the masks 1 to 7 with the zone's bit set: bit 0 for zone 1, bit 1 for zone 2, bit
// 2 for zone 3.
constexpr std::array<ZoneRow, 3> kZones = {{
    {1, 0x00, {1, 3, 5, 7}, "01"},
    {2, 0x01, {2, 3, 6, 7}, "02"},
    {3, 0x02, {4, 5, 6, 7}, "03"},
}};

bool allTexts(const Packet& record, const char* text) {
  return std::all_of(record.begin(), record.end(), [&](const std::string& t) { return t == text; });
}

}  // namespace

int zoneOf(const com::Variant& zoneValue) {
  if (com::looseEquals(zoneValue, 2)) return 2;
  if (com::looseEquals(zoneValue, 3)) return 3;
  return 1;
}

const ZoneRow& zoneRow(int zone) { return kZones[static_cast<size_t>(zoneOf(zone) - 1)]; }

bool isZoneFull(int zone, const com::Variant& full) {
  const ZoneRow& row = zoneRow(zone);
  return std::any_of(row.fullValues.begin(), row.fullValues.end(),
                     [&](int v) { return com::looseEquals(full, v); });
}

std::optional<int> zonePacketFailure(int index, int total, const Packet& packet) {
  if (index == 0) {
    if (!isStartMarker(packet)) return messages.reconnectMeter;
  } else if (index >= 1 && index <= total) {
    if (isEndMarker(packet)) return messages.reconnectMeter;
  }
  return std::nullopt;
}

void clearErasedRecord(Packet& record) {
  if (allTexts(record, "FF")) std::fill(record.begin(), record.end(), std::string("00"));
}

bool zoneHoldsNoReading(std::span<const Packet> records) {
  return records.empty() || allTexts(records.front(), "00");
}

int parseCount(bool zoneFull, int total, int zoneCount) {
  const int capacity = std::max(total, 0);
  // Example: a zone that is not full, with total 60 and zoneCount 75, gives 60; a negative count
  // gives 0.
  return zoneFull ? capacity : std::clamp(zoneCount, 0, capacity);
}

}  // namespace download
