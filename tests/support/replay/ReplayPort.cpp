/*
 * Replays a meter: answer() stores, per command byte, the reports to send back; write() makes that
 * list current and read() returns its reports one by one. Each write, read and close is logged in
 * a Trace behind a shared_ptr, and the accessors read from it.
 */
#include "replay/ReplayPort.h"

#include <cstdio>

namespace replay {

// Example: bytes 0A FF ... give texts "0A", "FF", ...; the three-char buffer holds two digits and
// the terminator.
download::Packet hexReport(const std::array<std::uint8_t, 8>& bytes) {
  download::Packet packet;
  for (size_t k = 0; k < bytes.size(); ++k) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", bytes[k]);
    packet[k] = text;
  }
  return packet;
}

ReplayPort::ReplayPort() : trace_(std::make_shared<Trace>()) {}

ReplayPort& ReplayPort::answer(std::uint8_t command, std::vector<download::Packet> reports) {
  answers_[command] = std::move(reports);
  return *this;
}

ReplayPort& ReplayPort::answer(std::uint8_t command, const std::vector<std::array<std::uint8_t, 8>>& reports) {
  std::vector<download::Packet> texts;
  for (const auto& bytes : reports) texts.push_back(hexReport(bytes));
  return answer(command, std::move(texts));
}

ReplayPort& ReplayPort::unplugged() {
  present_ = false;
  return *this;
}

ReplayPort& ReplayPort::onRead(std::function<void()> hook) {
  onRead_ = std::move(hook);
  return *this;
}

bool ReplayPort::open() { return present_; }

// A new command ends whatever the meter had left to send.
void ReplayPort::write(std::uint8_t command) {
  trace_->commands.push_back(command);
  const auto found = answers_.find(command);
  // A command with no recorded answer leaves nothing to read, so every read after it returns
  // nullopt.
  pending_ = found == answers_.end() ? std::vector<download::Packet>{} : found->second;
  next_ = 0;
}

std::optional<download::Packet> ReplayPort::read(std::chrono::milliseconds within) {
  ++trace_->reads;
  trace_->waits.push_back(within);
  // The hook runs even for reads that find nothing left.
  if (onRead_) onRead_();
  if (next_ >= pending_.size()) return std::nullopt;
  return pending_[next_++];
}

void ReplayPort::close() { trace_->closed = true; }

const std::vector<std::uint8_t>& ReplayPort::commands() const { return trace_->commands; }
int ReplayPort::reads() const { return trace_->reads; }
const std::vector<std::chrono::milliseconds>& ReplayPort::waits() const { return trace_->waits; }
bool ReplayPort::closed() const { return trace_->closed; }

}  // namespace replay
