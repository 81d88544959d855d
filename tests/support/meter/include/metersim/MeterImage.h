#pragma once
// What a simulated meter holds: its memory type, each zone's slots of 8-byte
// records with the zone's count, the full mask, and the status block built
// from them; and the answers it gives to the status and zone commands.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace metersim {

using Packet = std::array<uint8_t, 8>;

constexpr Packet kStartMarker{0xFA, 0x5A, 0xF1, 0xF2, 0xFA, 0x5A, 0xF3, 0xF4};
constexpr Packet kEndMarker{0xF5, 0xA5, 0xF5, 0xF6, 0xF5, 0xA5, 0xF7, 0xF8};
constexpr Packet kErasedRecord{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr uint16_t kMeterVendorId = 0x1241;
constexpr uint16_t kMeterProductId = 0x0150;

constexpr uint8_t kStatusCommand = 0x09;
// Zone z (1 to 3) is asked for with command z - 1.
constexpr uint8_t zoneCommand(int zone) { return static_cast<uint8_t>(zone - 1); }

// Status block byte positions.
constexpr int kZone2CountByte = 12;
constexpr int kZone3CountByte = 13;
constexpr int kFullMaskByte = 14;
constexpr int kZone1CountByte = 15;
constexpr int kMemoryTypeByte = 22;

// Readings a zone holds for memory types 0 to 7; 0 for any other type.
int zoneCapacity(int memoryType);
// Zones of memory types 0 to 7.
int zoneCount(int memoryType);
// The byte whose two hex digits read as the decimal value: 5 -> 0x05,
// 10 -> 0x10 (the full mask and the memory type are sent that way).
uint8_t decimalDigitsByte(int value);

// One reading as the meter stores it; hour 0 to 23.
struct Reading {
  int month = 1, day = 1, hour = 0, minute = 0;
  int systolic = 120, diastolic = 80, pulse = 70;
};

// b0 month, b1 day, b2 half of the day (high digit 0 AM, 8 PM) and the
// hour of the 12-hour clock (1 to 12 in the low digit), b3 minute, b4 the
// hundreds digits of systolic (high) and diastolic (low), b5 and b6 their
// tens and units in BCD, b7 pulse. Noon and midnight are hour 12 (8C, 0C).
Packet encodeRecord(const Reading& reading);

class MeterImage {
 public:
  explicit MeterImage(int memoryType = 0);

  int memoryType() const { return memoryType_; }
  // Resizes every zone to the type's capacity; records beyond it are lost,
  // new slots are erased.
  void setMemoryType(int memoryType);
  int capacity() const { return zoneCapacity(memoryType_); }

  // Stores the reading in the zone's next slot as the meter does: once the
  // zone is full the slots form a ring, the count is the slot after the
  // newest reading (1 to capacity) and the zone's bit of the full mask is set.
  void addReading(int zone, const Reading& reading);
  void setRecord(int zone, int slot, const Packet& record);
  const Packet& record(int zone, int slot) const;
  void setCount(int zone, int count);
  int count(int zone) const;
  void setFullMask(int mask);
  int fullMask() const { return fullMask_; }
  // Fixes one byte of the 32-byte status block, whatever the image holds.
  void setStatusByte(int index, uint8_t value);

  std::array<uint8_t, 32> statusBlock() const;
  // The answer to command 0x09: the start marker, two data packets (status
  // bytes 8 to 23) and a closing packet.
  std::vector<Packet> statusAnswer() const;
  // The answer to a zone command: the start marker, one record per slot of
  // the memory type's capacity, then the end marker.
  std::vector<Packet> zoneAnswer(int zone) const;

 private:
  struct Zone {
    std::vector<Packet> slots;
    int count = 0;
    long written = 0;  // readings ever added, for the ring position
  };
  Zone& zone(int zone);
  const Zone& zone(int zone) const;

  int memoryType_ = 0;
  int fullMask_ = 0;
  std::array<Zone, 3> zones_;
  std::map<int, uint8_t> statusOverrides_;
};

}  // namespace metersim
