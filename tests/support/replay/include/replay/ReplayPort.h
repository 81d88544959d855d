#pragma once
// A meter port that replays recorded answers: for each command byte, the
// reports the meter sent back, in order. A read with no report left gives
// nothing, as a meter that stopped answering does.
//
//   replay::ReplayPort meter;
//   meter.answer(0x09, statusReports).answer(0x00, zoneReports);
//   meter.onRead([&] { now += 100ms; });  // the meter's time per report
//   download::readMeter(meter, 1, clock);
//   EXPECT_EQ(meter.commands(), (std::vector<uint8_t>{0x09, 0x00}));
//
// Copies share what happened (commands, reads, closing), so a test can keep
// one port and hand copies to each download.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "download_core/MeterPort.h"

namespace replay {

class ReplayPort : public download::MeterPort {
 public:
  ReplayPort();

  // The reports sent after command, as hex texts or as bytes.
  ReplayPort& answer(std::uint8_t command, std::vector<download::Packet> reports);
  ReplayPort& answer(std::uint8_t command, const std::vector<std::array<std::uint8_t, 8>>& reports);
  // No meter plugged in: open gives false.
  ReplayPort& unplugged();
  // Runs at every read, before the report is returned.
  ReplayPort& onRead(std::function<void()> hook);

  bool open() override;
  void write(std::uint8_t command) override;
  std::optional<download::Packet> read(std::chrono::milliseconds within) override;
  void close() override;

  // What the downloads did through this port and its copies.
  const std::vector<std::uint8_t>& commands() const;
  int reads() const;
  // The longest each read was allowed to wait, in the order of the reads.
  const std::vector<std::chrono::milliseconds>& waits() const;
  bool closed() const;

 private:
  struct Trace {
    std::vector<std::uint8_t> commands;
    int reads = 0;
    std::vector<std::chrono::milliseconds> waits;
    bool closed = false;
  };
  std::map<std::uint8_t, std::vector<download::Packet>> answers_;
  bool present_ = true;
  std::function<void()> onRead_;
  std::vector<download::Packet> pending_;
  size_t next_ = 0;
  std::shared_ptr<Trace> trace_;
};

// A report as the meter library gives it: eight two-digit upper-case hex
// texts.
download::Packet hexReport(const std::array<std::uint8_t, 8>& bytes);

}  // namespace replay
