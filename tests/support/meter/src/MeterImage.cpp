/*
 * Builds the meter's memory and the packets it answers with. Each of three zones is a ring of
 * 8-byte records sized by the memory type. addReading() encodes a reading into the next slot and
 * tracks the count and full mask. statusAnswer() and zoneAnswer() turn the image into the packet
 * sequences the simulated meter sends.
 */
#include "metersim/MeterImage.h"

#include <stdexcept>

namespace metersim {

int zoneCapacity(int memoryType) {
  static constexpr int kCapacity[8] = {99, 90, 60, 48, 60, 30, 40, 80};
  // Memory types outside 0 to 7 have no capacity and no zones.
  return memoryType >= 0 && memoryType < 8 ? kCapacity[memoryType] : 0;
}

int zoneCount(int memoryType) {
  static constexpr int kZones[8] = {1, 2, 1, 2, 2, 3, 3, 3};
  return memoryType >= 0 && memoryType < 8 ? kZones[memoryType] : 0;
}

uint8_t decimalDigitsByte(int value) {
  if (value < 0 || value > 99) throw std::out_of_range("decimalDigitsByte: 0 to 99");
  // Two decimal digits, one per nibble: 42 becomes 0x42.
  return static_cast<uint8_t>((value / 10) * 16 + value % 10);
}

// Hours become 12-hour with bit 0x80 for the afternoon: 0 gives 0x0C, 12 gives 0x8C, 13 gives
// 0x81. Pressures put their hundreds digits in one byte, high nibble systolic, and their last two
// digits in BCD: 125 over 80 gives 0x10, 0x25, 0x80. Month, day, minute and pulse stay binary.
Packet encodeRecord(const Reading& r) {
  const int hour12 = r.hour % 12 == 0 ? 12 : r.hour % 12;
  const auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) % 10) * 16 + v % 10); };
  return Packet{
      static_cast<uint8_t>(r.month),
      static_cast<uint8_t>(r.day),
      static_cast<uint8_t>((r.hour >= 12 ? 0x80 : 0x00) | hour12),
      static_cast<uint8_t>(r.minute),
      static_cast<uint8_t>(((r.systolic / 100) % 16) * 16 + (r.diastolic / 100) % 16),
      bcd(r.systolic % 100),
      bcd(r.diastolic % 100),
      static_cast<uint8_t>(r.pulse),
  };
}

MeterImage::MeterImage(int memoryType) { setMemoryType(memoryType); }

void MeterImage::setMemoryType(int memoryType) {
  memoryType_ = memoryType;
  // Resizes all three zones alike. Added slots hold kErasedRecord, existing records are kept, and
  // shrinking cuts off the highest slots.
  for (Zone& z : zones_) z.slots.resize(static_cast<size_t>(capacity()), kErasedRecord);
}

MeterImage::Zone& MeterImage::zone(int zone) {
  if (zone < 1 || zone > 3) throw std::out_of_range("zone 1 to 3");
  return zones_[static_cast<size_t>(zone - 1)];
}

const MeterImage::Zone& MeterImage::zone(int zone) const {
  if (zone < 1 || zone > 3) throw std::out_of_range("zone 1 to 3");
  return zones_[static_cast<size_t>(zone - 1)];
}

// Writes round a ring: with capacity 60, the 61st reading goes to slot 0. From then on the count
// restarts, as ((61-1)%60)+1 = 1, while the zone's full bit stays set.
void MeterImage::addReading(int number, const Reading& reading) {
  Zone& z = zone(number);
  const long cap = capacity();
  if (cap == 0) throw std::logic_error("memory type without slots");
  z.slots[static_cast<size_t>(z.written % cap)] = encodeRecord(reading);
  ++z.written;
  if (z.written >= cap) {
    z.count = static_cast<int>((z.written - 1) % cap) + 1;
    fullMask_ |= 1 << (number - 1);
  } else {
    z.count = static_cast<int>(z.written);
  }
}

void MeterImage::setRecord(int number, int slot, const Packet& record) {
  Zone& z = zone(number);
  z.slots.at(static_cast<size_t>(slot)) = record;
}

const Packet& MeterImage::record(int number, int slot) const { return zone(number).slots.at(static_cast<size_t>(slot)); }

void MeterImage::setCount(int number, int count) { zone(number).count = count; }
int MeterImage::count(int number) const { return zone(number).count; }
void MeterImage::setFullMask(int mask) { fullMask_ = mask; }

void MeterImage::setStatusByte(int index, uint8_t value) {
  if (index < 0 || index > 31) throw std::out_of_range("status byte 0 to 31");
  statusOverrides_[index] = value;
}

// Counts are clamped to 0 to 255, and the full mask and memory type are sent as BCD of their last
// two decimal digits (123 gives 0x23). Overrides are applied last, so they can replace even the
// marker bytes.
std::array<uint8_t, 32> MeterImage::statusBlock() const {
  std::array<uint8_t, 32> b{};
  for (int i = 0; i < 8; ++i) b[i] = kStartMarker[i];
  const auto countByte = [](int c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
  b[kZone2CountByte] = countByte(count(2));
  b[kZone3CountByte] = countByte(count(3));
  b[kFullMaskByte] = decimalDigitsByte(fullMask_ % 100);
  b[kZone1CountByte] = countByte(count(1));
  b[kMemoryTypeByte] = decimalDigitsByte(memoryType_ % 100);
  for (int i = 0; i < 8; ++i) b[24 + i] = kEndMarker[i];
  for (const auto& [index, value] : statusOverrides_) b[index] = value;
  return b;
}

std::vector<Packet> MeterImage::statusAnswer() const {
  const auto block = statusBlock();
  std::vector<Packet> packets(4);
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k < 8; ++k) packets[p][k] = block[8 * p + k];
  return packets;
}

// Sends every slot, erased ones included, so a zone answers with capacity plus 2 packets whatever
// its count.
std::vector<Packet> MeterImage::zoneAnswer(int number) const {
  const Zone& z = zone(number);
  std::vector<Packet> packets;
  packets.reserve(z.slots.size() + 2);
  packets.push_back(kStartMarker);
  packets.insert(packets.end(), z.slots.begin(), z.slots.end());
  packets.push_back(kEndMarker);
  return packets;
}

}  // namespace metersim
