/*
 * Checks the meter's four status packets and turns them into zone counts, the full mask and the
 * memory type. checkStatusBlock runs the per-packet marker checks, rejects a meter whose
 * significant bytes are all "00" or all "FF", and requires bytes 14 and 22 to be decimal text
 * before it reads the values. lookupMemoryType then maps the type to its table row.
 */
#include "download_core/Status.h"

#include <algorithm>

#include "download_core/HexDigits.h"
#include "strings/TextIds.h"

namespace download {
namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

const std::string& statusByte(const StatusPackets& packets, int index) {
  // Byte indices run 0 to 31 across the four packets: byte 22 is packet 2, text 6.
  return packets[static_cast<size_t>(index / 8)][static_cast<size_t>(index % 8)];
}

// The mask and the memory type are read as decimal numbers; a text with any
// other character is not a status answer the program understands.
std::optional<int> decimalText(const std::string& text) {
  // Four digits at most keeps the value below 10000, so it fits in the int16 that full is stored
  // in.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::int16_t byteValue(const std::string& text) {
  return static_cast<std::int16_t>(Dec(text).toInteger());
}

constexpr std::array<MemoryType, 8> kMemoryTypes = {{
    {0, " 1*99 ", 99},
    {1, " 2*90 ", 90},
    {2, " 1*60 ", 60},
    {3, " 2*48 ", 48},
    {4, " 2*60 ", 60},
    {5, " 3*30 ", 30},
    {6, " 3*40 ", 40},
    {7, " 3*80 ", 80},
}};

}  // namespace

std::optional<int> statusPacketFailure(int index, const Packet& packet) {
  if (index == 0) {
    if (!isStartMarker(packet)) return messages.reconnectMeter;
  } else if (index == 1 || index == 2) {
    if (isEndMarker(packet)) return messages.reconnectMeter;
  }
  return std::nullopt;
}

StatusCheck checkStatusBlock(const StatusPackets& packets) {
  StatusCheck result;
  for (int i = 0; i < StatusPacketCount; ++i) {
    if (auto failure = statusPacketFailure(i, packets[static_cast<size_t>(i)])) {
      result.message = *failure;
      return result;
    }
  }

  constexpr std::array<int, 5> kSignificant = {12, 13, 14, 15, 22};
  auto all = [&](const char* text) {
    return std::all_of(kSignificant.begin(), kSignificant.end(),
                       [&](int b) { return statusByte(packets, b) == text; });
  };
  if (all("00") || all("FF")) {
    result.message = messages.noData;
    return result;
  }

  const auto full = decimalText(statusByte(packets, 14));
  const auto mentype = decimalText(statusByte(packets, 22));
  if (!full || !mentype) {
    result.message = messages.reconnectMeter;
    return result;
  }

  // The counts are hex, unlike full and mentype: "1A" gives 26.
  result.values.pidx1 = byteValue(statusByte(packets, 15));
  result.values.pidx2 = byteValue(statusByte(packets, 12));
  result.values.pidx3 = byteValue(statusByte(packets, 13));
  result.values.full = static_cast<std::int16_t>(*full);
  // Only the low four bits are kept: a mentype of 23 gives 23 & 15 = 7.
  result.values.mentype = *mentype & 15;
  return result;
}

std::optional<MemoryType> lookupMemoryType(std::int64_t mentype) {
  // Values outside 0 to 7 give nothing, which the caller treats as an unknown memory layout.
  if (mentype < 0 || mentype >= static_cast<std::int64_t>(kMemoryTypes.size())) return std::nullopt;
  return kMemoryTypes[static_cast<size_t>(mentype)];
}

}  // namespace download
