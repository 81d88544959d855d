/*
 * Parses and formats GUIDs in the 8-4-4-4-12 hexadecimal text form, with or without surrounding
 * braces; formatting always writes braces and upper-case digits.
 */
#include "com/Guid.h"

#include <cstdio>

namespace com {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readHex(std::string_view text, size_t at, size_t digits, uint64_t& out) {
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int v = hexValue(text[at + i]);
    if (v < 0) return false;
    out = out * 16 + static_cast<uint64_t>(v);
  }
  return true;
}

}  // namespace

// A 38-character input must be braced; after stripping, exactly 36 characters with dashes at 8,
// 13, 18 and 23 are required, and hex digits of either case are accepted.
std::optional<GUID> parseGuid(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  for (size_t dash : {8, 13, 18, 23})
    if (text[dash] != '-') return std::nullopt;
  GUID g;
  uint64_t v;
  if (!readHex(text, 0, 8, v)) return std::nullopt;
  g.Data1 = static_cast<uint32_t>(v);
  if (!readHex(text, 9, 4, v)) return std::nullopt;
  g.Data2 = static_cast<uint16_t>(v);
  if (!readHex(text, 14, 4, v)) return std::nullopt;
  g.Data3 = static_cast<uint16_t>(v);
  // The last two groups are read as eight bytes in text order, skipping the dash at 23; e.g.
  // "C046" gives Data4[0] = 0xC0 and Data4[1] = 0x46.
  const size_t byteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!readHex(text, byteAt[i], 2, v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

std::string formatGuid(const GUID& g) {
  // 38 characters plus the terminator.
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace com
