/*
 * Handles meter packets as fixed runs of text cells: joins a packet's texts, builds a packet from
 * any number of texts, and recognizes the start and end markers by their joined text.
 */
#include "download_core/Packets.h"

#include <algorithm>

namespace download {

std::string joinPacket(std::span<const std::string> texts) {
  std::string joined;
  joined.reserve(16);
  for (const auto& t : texts) joined += t;
  return joined;
}

Packet makePacket(std::span<const std::string> texts) {
  Packet p;
  // Texts beyond the packet's cells are dropped; cells with no text keep their default value.
  std::copy_n(texts.begin(), std::min(texts.size(), p.size()), p.begin());
  return p;
}

// The match is on the joined text, so cells split differently but joining alike also match.
bool isStartMarker(const Packet& packet) { return joinPacket(packet) == StartMarker; }
bool isEndMarker(const Packet& packet) { return joinPacket(packet) == EndMarker; }

}  // namespace download
