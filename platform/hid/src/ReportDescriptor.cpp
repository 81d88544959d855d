/*
 * Walks a report descriptor's items once, tracking global state (with push and pop) and the first
 * usage before each main item. Input, output and feature items add report size times count to the
 * current report ID's bit total, and collections track depth and count. Totals are rounded up to
 * bytes per ID at the end.
 */
#include "hid/ReportDescriptor.h"

#include <vector>

namespace hid {
namespace {

enum ItemType : uint8_t { Main = 0, Global = 1, Local = 2 };
enum MainTag : uint8_t { Input = 8, Output = 9, Collection = 10, Feature = 11, EndCollection = 12 };
enum GlobalTag : uint8_t { UsagePage = 0, ReportSize = 7, ReportId = 8, ReportCount = 9, Push = 10, Pop = 11 };
enum LocalTag : uint8_t { Usage = 0 };

struct GlobalState {
  uint32_t usagePage = 0;
  uint32_t reportSize = 0;
  uint32_t reportCount = 0;
  uint8_t reportId = 0;
};

// E.g. IDs 1 and 2 with 4 and 8 bytes give 9; an empty map gives 0.
uint16_t lengthOf(const std::map<uint8_t, uint32_t>& reports) {
  uint32_t longest = 0;
  for (const auto& [id, bytes] : reports) longest = bytes > longest ? bytes : longest;
  return reports.empty() ? 0 : static_cast<uint16_t>(longest + 1);
}

}  // namespace

uint16_t ReportLayout::inputReportByteLength() const { return lengthOf(inputBytes); }
uint16_t ReportLayout::outputReportByteLength() const { return lengthOf(outputBytes); }
uint16_t ReportLayout::featureReportByteLength() const { return lengthOf(featureBytes); }

std::optional<ReportLayout> parseReportDescriptor(const uint8_t* data, size_t size) {
  // A report longer than this cannot be described in the 16-bit lengths.
  constexpr uint64_t kMaxReportBits = 0xFFFEull * 8;

  ReportLayout layout;
  GlobalState global;
  std::vector<GlobalState> stack;
  std::map<uint8_t, uint64_t> bits[3];  // input, output, feature
  uint32_t firstUsage = 0;
  bool haveUsage = false, haveTopLevel = false;
  int depth = 0;

  size_t i = 0;
  while (i < size) {
    const uint8_t prefix = data[i];
    if (prefix == 0xFE) {  // long item: size, tag, data; nothing we use
      // The size and tag bytes must follow the prefix, and then n data bytes.
      if (i + 2 >= size) return std::nullopt;
      const size_t n = data[i + 1];
      if (i + 3 + n > size) return std::nullopt;
      i += 3 + n;
      continue;
    }
    // Size code 3 means four bytes, so sizes are 0, 1, 2 or 4; e.g. prefix 0x75 is a one-byte
    // Global item with tag 7, Report Size.
    const size_t n = (prefix & 3) == 3 ? 4 : (prefix & 3);
    const uint8_t type = (prefix >> 2) & 3;
    const uint8_t tag = prefix >> 4;
    if (i + 1 + n > size) return std::nullopt;
    uint32_t value = 0;
    // Little-endian and unsigned; no field read here needs a sign.
    for (size_t k = 0; k < n; ++k) value |= static_cast<uint32_t>(data[i + 1 + k]) << (8 * k);
    i += 1 + n;

    switch (type) {
      case Main:
        switch (tag) {
          case Input:
          case Output:
          case Feature: {
            // Size and count persist across main items, so each item adds size times count again;
            // e.g. size 8 with count 6 adds 48 bits. A zero product creates no entry for the ID.
            const uint64_t add = static_cast<uint64_t>(global.reportSize) * global.reportCount;
            auto& forType = bits[tag == Input ? 0 : tag == Output ? 1 : 2];
            if (add) {
              uint64_t& total = forType[global.reportId];
              total += add;
              if (total > kMaxReportBits) return std::nullopt;
            }
            break;
          }
          case Collection:
            if (depth == 0 && !haveTopLevel) {
              haveTopLevel = true;
              // A four-byte usage carries its page in the high half, which overrides Usage Page.
              // Only the first top-level collection sets the usage.
              layout.usagePage = static_cast<uint16_t>(firstUsage > 0xFFFF ? firstUsage >> 16 : global.usagePage);
              layout.usage = static_cast<uint16_t>(firstUsage & 0xFFFF);
            }
            ++depth;
            ++layout.collections;
            break;
          case EndCollection:
            if (--depth < 0) return std::nullopt;
            break;
          default:
            return std::nullopt;
        }
        haveUsage = false;  // local items end with every main item
        firstUsage = 0;
        break;
      case Global:
        switch (tag) {
          case UsagePage: global.usagePage = value; break;
          case ReportSize: global.reportSize = value; break;
          case ReportCount: global.reportCount = value; break;
          case ReportId:
            // ID 0 is reserved and rejected. The first valid ID marks the whole layout numbered,
            // though items before it stay counted under ID 0.
            if (value == 0 || value > 255) return std::nullopt;
            global.reportId = static_cast<uint8_t>(value);
            layout.numbered = true;
            break;
          case Push: stack.push_back(global); break;
          case Pop:
            if (stack.empty()) return std::nullopt;
            global = stack.back();
            stack.pop_back();
            break;
          default: break;  // logical and physical ranges, units
        }
        break;
      case Local:
        // Only the first Usage before a main item counts; a short usage takes its page from the
        // global state.
        if (tag == Usage && !haveUsage) {
          haveUsage = true;
          firstUsage = n == 4 ? value : value & 0xFFFF;
        }
        break;
      default:
        return std::nullopt;
    }
  }
  // Collections still open at the end mean the descriptor is malformed.
  if (depth != 0) return std::nullopt;

  std::map<uint8_t, uint32_t>* out[3] = {&layout.inputBytes, &layout.outputBytes, &layout.featureBytes};
  for (int t = 0; t < 3; ++t)
    for (const auto& [id, b] : bits[t]) (*out[t])[id] = static_cast<uint32_t>((b + 7) / 8);
  return layout;
}

}  // namespace hid
