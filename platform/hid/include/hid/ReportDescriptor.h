#pragma once
// What the HID layer needs of a report descriptor: the top-level usage and
// the byte length of each input, output and feature report.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace hid {

struct ReportLayout {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint16_t collections = 0;
  bool numbered = false;  // the descriptor declares report IDs
  // Data bytes per report ID (ID 0 when the reports are not numbered),
  // without the report-ID byte.
  std::map<uint8_t, uint32_t> inputBytes, outputBytes, featureBytes;

  // The longest report plus the report-ID byte, as the Windows capability
  // record counts it; 0 when there is no such report.
  uint16_t inputReportByteLength() const;
  uint16_t outputReportByteLength() const;
  uint16_t featureReportByteLength() const;
};

// Nothing when the descriptor is truncated or malformed.
std::optional<ReportLayout> parseReportDescriptor(const uint8_t* data, size_t size);

}  // namespace hid
