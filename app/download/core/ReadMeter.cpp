/*
 * Runs one download exchange with the meter. It sends the status command, reads and checks the
 * status packets and looks up the memory type. After a two-second pause it sends the zone's
 * command and reads the zone's packets, then clears erased records. Every read shares one time
 * limit counted from the start. A failure ends the exchange with a message identifier, keeping the
 * packets read so far.
 */
#include "download_core/ReadMeter.h"

#include "download_core/Zones.h"
#include "strings/TextIds.h"

namespace download {
namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

}  // namespace

std::span<const Packet> MeterRead::records() const {
  // Drops the first and last zone packets: 5 packets give packets 1 to 3, and fewer than 2 or any
  // message give none.
  if (message != 0 || zonePackets.size() < 2) return {};
  return std::span<const Packet>(zonePackets).subspan(1, zonePackets.size() - 2);
}

MeterRead readMeter(MeterPort& port, int zone, const DownloadClock& clock) {
  MeterRead out;
  auto end = [&](int message) {
    out.message = message;
    return out;
  };
  const std::chrono::milliseconds started = clock.monotonic();
  auto next = [&]() -> std::optional<Packet> {
    // Each read gets only what remains of the one limit, so once it is used up no further read is
    // made.
    const std::chrono::milliseconds left = ExchangeTimeLimit - (clock.monotonic() - started);
    if (left <= std::chrono::milliseconds::zero()) return std::nullopt;
    std::optional<Packet> packet = port.read(left);
    // A port that cannot shorten its wait may come back late.
    if (clock.monotonic() - started >= ExchangeTimeLimit) return std::nullopt;
    return packet;
  };

  // The status block: counts, full mask and memory type.
  port.write(StatusCommand);
  StatusPackets status;
  for (int i = 0; i < StatusPacketCount; ++i) {
    const std::optional<Packet> packet = next();
    if (!packet) return end(messages.reconnectMeter);
    out.statusPackets.push_back(*packet);
    status[static_cast<size_t>(i)] = *packet;
    if (const auto failure = statusPacketFailure(i, *packet)) return end(*failure);
  }
  const StatusCheck checked = checkStatusBlock(status);
  if (!checked.ok()) return end(checked.message);
  out.status = checked.values;
  out.memoryType = lookupMemoryType(checked.values.mentype);
  // An unknown memory type ends the exchange without setting a message and before any zone is
  // read.
  if (!out.memoryType) return out;

  // The meter needs a moment before it answers for a zone.
  const int t0 = clock.seconds();
  while (elapsedSeconds(t0, clock.seconds()) < 2) clock.pause();

  const ZoneRow& row = zoneRow(zone);
  // Zones 2 and 3 take their own counts, and any other row takes zone 1's.
  out.zoneCount = row.zone == 2 ? checked.values.pidx2 : row.zone == 3 ? checked.values.pidx3 : checked.values.pidx1;
  out.zoneFull = isZoneFull(row.zone, com::Variant(static_cast<int>(checked.values.full)));
  if (out.zoneCount == 0) return end(messages.noData);

  port.write(row.command);
  const int capacity = out.memoryType->total;
  // Reads capacity plus two packets, indices 0 to capacity+1.
  for (int i = 0; i <= capacity + 1; ++i) {
    const std::optional<Packet> packet = next();
    if (!packet) return end(messages.reconnectMeter);
    out.zonePackets.push_back(*packet);
    if (const auto failure = zonePacketFailure(i, capacity, *packet)) return end(*failure);
  }
  // Only the packets between the first and the last are cleared.
  for (size_t i = 1; i + 1 < out.zonePackets.size(); ++i) clearErasedRecord(out.zonePackets[i]);
  if (zoneHoldsNoReading(out.records())) return end(messages.noData);

  out.parseCount = parseCount(out.zoneFull, capacity, out.zoneCount);
  return out;
}

}  // namespace download
