#pragma once
// The meter's status answer to command 0x09: four packets (32 bytes) that
// give the reading count of each zone, the mask of full zones and the
// memory type.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "download_core/Packets.h"

namespace download {

inline constexpr std::uint8_t StatusCommand = 0x09;
inline constexpr int StatusPacketCount = 4;

using StatusPackets = std::array<Packet, StatusPacketCount>;

// The check of one status packet as it arrives (index 0 to 3): the message
// id that ends the download, or nothing. Packet 0 must be the start marker;
// the end marker as packet 1 or 2 means the meter ended its answer early;
// packet 3 closes the answer and is never examined.
std::optional<int> statusPacketFailure(int index, const Packet& packet);

struct StatusValues {
  std::int16_t pidx1 = 0;   // readings in zone 1 (byte 15)
  std::int16_t pidx2 = 0;   // readings in zone 2 (byte 12)
  std::int16_t pidx3 = 0;   // readings in zone 3 (byte 13)
  std::int16_t full = 0;    // mask of full zones (byte 14, decimal)
  std::int32_t mentype = 0; // memory type (byte 22, decimal, And 15)
};

struct StatusCheck {
  int message = 0;  // 0 when the answer is usable, else the message id
  StatusValues values;  // set only when message is 0
  bool ok() const { return message == 0; }
};

// All checks of a complete answer, in order: the packet checks
// (reconnectMeter), the empty meter (bytes 12, 13, 14, 15, 22 all "00" or all
// "FF": noData), bytes 14 and 22 that are not decimal (reconnectMeter); then
// the values.
StatusCheck checkStatusBlock(const StatusPackets& packets);

struct MemoryType {
  int value;
  std::string_view caption;  // e.g. " 1*99 ": zones, "*", readings per zone
  int total;                 // readings per zone
};

// The table of memory types 0 to 7; any other value is unknown.
std::optional<MemoryType> lookupMemoryType(std::int64_t mentype);

}  // namespace download
