#pragma once
// The meter as the download sees it: a command byte goes out, the answer
// comes back one 8-byte report at a time. The program reaches the meter
// through the registered meter library; tests can replay recorded answers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "download_core/Packets.h"

namespace download {

// A call the port could not carry out: the library missing, or one of its
// calls failing. It ends the download with its general failure message.
class PortFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MeterPort {
 public:
  virtual ~MeterPort() = default;

  // Opens the meter; false when none is plugged in.
  virtual bool open() = 0;
  virtual void write(std::uint8_t command) = 0;
  // The next report of the answer, waiting for it at most `within` (or the
  // port's own shorter limit); nothing when the meter stopped answering (it
  // was pulled out, or no report came in time).
  virtual std::optional<Packet> read(std::chrono::milliseconds within) = 0;
  // Closes the meter and lets it go; later calls do nothing.
  virtual void close() = 0;
};

}  // namespace download
