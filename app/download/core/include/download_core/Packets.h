#pragma once
// One 8-byte report of the meter as its eight hex texts, and the markers
// that open and close every answer.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace download {

using Packet = std::array<std::string, 8>;

inline constexpr std::string_view StartMarker = "FA5AF1F2FA5AF3F4";
inline constexpr std::string_view EndMarker = "F5A5F5F6F5A5F7F8";

// The texts joined in order; packets are compared with markers this way.
std::string joinPacket(std::span<const std::string> texts);

// A packet from whatever the transport returned: missing texts stay empty,
// extra ones are dropped, so a short report can never be read past its end.
Packet makePacket(std::span<const std::string> texts);

bool isStartMarker(const Packet& packet);
bool isEndMarker(const Packet& packet);

}  // namespace download
