#pragma once
// Packets written the way a report dump reads: "FA 5A F1 F2 FA 5A F3 F4".

#include <sstream>
#include <string>
#include <vector>

#include "download_core/Packets.h"

namespace download::testing {

inline Packet packet(const std::string& bytes) {
  std::istringstream in(bytes);
  std::vector<std::string> texts;
  for (std::string t; in >> t;) texts.push_back(t);
  return makePacket(texts);
}

inline Packet startMarker() { return packet("FA 5A F1 F2 FA 5A F3 F4"); }
inline Packet endMarker() { return packet("F5 A5 F5 F6 F5 A5 F7 F8"); }

}  // namespace download::testing
