#pragma once
// One exchange with the meter, as a download makes it: the status request
// and its four packets, the pause the meter needs, then the request for the
// zone and its answer (the start marker, one record per memory slot, the end
// marker). Every check of the answers is made here; what comes back is the
// status values and the zone's records, or the message that ends the
// download.

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "download_core/Clock.h"
#include "download_core/MeterPort.h"
#include "download_core/Packets.h"
#include "download_core/Status.h"

namespace download {

// The longest a whole exchange may take, from the status request to the
// last packet of the zone. A meter answers a full zone in well under a
// second; one that sends each report just inside the time limit of a single
// read would otherwise hold the window for minutes.
inline constexpr std::chrono::milliseconds ExchangeTimeLimit = std::chrono::seconds(30);

struct MeterRead {
  // The message id that ends the download; 0 when none did.
  int message = 0;
  // The status packets as they arrived, also those of an answer that
  // failed a check.
  std::vector<Packet> statusPackets;
  // Set once the status answer passed its checks.
  std::optional<StatusValues> status;
  // Set once the memory type was found in the table. A status without it
  // is a meter whose memory layout the program does not know.
  std::optional<MemoryType> memoryType;
  // The zone's answer as far as it was read: the start marker, one record
  // per memory slot (an erased slot reads as an empty one), the end marker.
  std::vector<Packet> zonePackets;
  int zoneCount = 0;   // readings the zone holds, by the status
  bool zoneFull = false;
  int parseCount = 0;  // records to decode

  bool unknownMemoryType() const { return status && !memoryType; }
  // The records of a zone answer that was read to its end.
  std::span<const Packet> records() const;
};

// Talks to an open meter. zone is 1, 2 or 3 (see zoneOf). Each read waits
// at most for what is left of ExchangeTimeLimit; a read that gives nothing,
// or that returns once the exchange has run for ExchangeTimeLimit, ends it
// with the message reconnectMeter. Failures of the port itself pass through.
MeterRead readMeter(MeterPort& port, int zone, const DownloadClock& clock);

}  // namespace download
