#pragma once
// The three zones of the meter and the checks of a zone's answer: the start
// marker, one record per memory slot, then the end marker.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "com/Variant.h"
#include "download_core/Packets.h"

namespace download {

struct ZoneRow {
  int zone;                     // 1 to 3
  std::uint8_t command;         // the command that asks for the zone's records
  std::array<int, 4> fullValues;  // full masks that include this zone
  std::string_view remark;      // the zone as staged: "01", "02", "03"
};

// 2 selects zone 2, 3 zone 3, anything else (1, 0, 4, a text, nothing) zone 1.
int zoneOf(const com::Variant& zoneValue);
const ZoneRow& zoneRow(int zone);  // zone as zoneOf reads it

// The mask equals one of the zone's four values; a mask above 7 marks no zone.
bool isZoneFull(int zone, const com::Variant& full);

// The check of packet `index` of a zone answer as it arrives (0 to total + 1):
// packet 0 must be the start marker; the end marker as one of packets 1 to
// total means the meter closed its answer before the last slot; packet
// total + 1 is never examined. Gives the message id that ends the download.
std::optional<int> zonePacketFailure(int index, int total, const Packet& packet);

// An erased slot (all eight texts "FF") reads as an empty one (all "00").
void clearErasedRecord(Packet& record);

// True when the zone holds no reading: no record at all, or record 1 all
// "00" (after the erase rule).
bool zoneHoldsNoReading(std::span<const Packet> records);

// How many records to decode: the capacity for a full zone, else the zone's
// count, never more than the records that were read and never negative.
int parseCount(bool zoneFull, int total, int zoneCount);

}  // namespace download
