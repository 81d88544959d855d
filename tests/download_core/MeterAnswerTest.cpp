// The status answer, the memory types, the zone table and the checks of a
// zone's answer.

#include <gtest/gtest.h>

#include <map>

#include "TestPackets.h"
#include "download_core/Clock.h"
#include "download_core/Status.h"
#include "download_core/Zones.h"
#include "strings/TextIds.h"

namespace download {
namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

using testing::endMarker;
using testing::packet;
using testing::startMarker;

// A sound status answer: zone 1 holds 5, zone 2 holds 3, zone 3 none,
// no zone full, memory type 5.
StatusPackets statusAnswer(const std::map<int, std::string>& bytes = {}) {
  // Packet 0 is the start marker and packet 3 the end marker. Bytes are numbered across the
  // packets, so packet 1 covers bytes 8 to 15 and packet 2 bytes 16 to 23.
  StatusPackets p = {startMarker(), packet("00 00 00 00 03 00 00 05"),
                     packet("00 00 00 00 00 00 05 00"), endMarker()};
  // index / 8 picks the packet and index % 8 the two-character text in it: byte 22 is packet 2,
  // text 6, the default "05" memory type.
  for (const auto& [index, text] : bytes) p[index / 8][index % 8] = text;
  return p;
}

// Sets the five bytes the status check reads, in byte order: 12 is zone 2's count, 13 zone 3's, 14
// the full mask, 15 zone 1's and 22 the memory type.
std::map<int, std::string> significant(const char* b12, const char* b13, const char* b14,
                                       const char* b15, const char* b22) {
  return {{12, b12}, {13, b13}, {14, b14}, {15, b15}, {22, b22}};
}

TEST(StatusBlock, AnswerChecks) {
  struct Case {
    const char* what;
    StatusPackets answer;
    int message;
  };
  StatusPackets endAsPacket1 = statusAnswer(), endAsPacket2 = statusAnswer(), otherPacket3 = statusAnswer();
  endAsPacket1[1] = endMarker();
  endAsPacket2[2] = endMarker();
  otherPacket3[3] = packet("12 34 56 78 9A BC DE F0");
  // A message of 0 means the check passed. The end marker where packet 1 or 2 belongs fails, while
  // anything in packet 3 passes. The five significant bytes all 00 or all FF give noData, but a
  // single differing byte lets the answer pass.
  const Case cases[] = {
      {"sound answer", statusAnswer(), 0},
      {"end marker as packet 1", endAsPacket1, messages.reconnectMeter},
      {"end marker as packet 2", endAsPacket2, messages.reconnectMeter},
      {"anything as packet 3", otherPacket3, 0},
      {"all five bytes 00", statusAnswer(significant("00", "00", "00", "00", "00")), messages.noData},
      {"all five bytes FF", statusAnswer(significant("FF", "FF", "FF", "FF", "FF")), messages.noData},
      {"four 00 and one FF", statusAnswer(significant("00", "00", "00", "FF", "00")), 0},
      {"mask not decimal", statusAnswer({{14, "0A"}}), messages.reconnectMeter},
      {"memory type not decimal", statusAnswer({{22, "1F"}}), messages.reconnectMeter},
      {"memory type empty", statusAnswer({{22, ""}}), messages.reconnectMeter},
  };
  for (const auto& c : cases) EXPECT_EQ(checkStatusBlock(c.answer).message, c.message) << c.what;
}

TEST(StatusBlock, FirstPacketMustBeTheStartMarkerInEveryText) {
  // Changing any one of the start marker's eight texts to "00" breaks it, and a lower-case letter
  // does too, so the marker is matched text by text and case-sensitively.
  for (int k = 0; k < 8; ++k) {
    StatusPackets answer = statusAnswer();
    answer[0][k] = "00";
    EXPECT_EQ(checkStatusBlock(answer).message, messages.reconnectMeter) << "text " << k;
  }
  // Lower case is not the marker either.
  StatusPackets answer = statusAnswer();
  answer[0][1] = "5a";
  EXPECT_EQ(checkStatusBlock(answer).message, messages.reconnectMeter);
}

TEST(StatusBlock, PacketsCanBeCheckedAsTheyArrive) {
  // The first argument is the packet's index: the end marker is refused at 0, 1 and 2 and accepted
  // at 3, and the start marker passes at 0 and 2.
  EXPECT_EQ(statusPacketFailure(0, endMarker()), messages.reconnectMeter);
  EXPECT_EQ(statusPacketFailure(0, startMarker()), std::nullopt);
  EXPECT_EQ(statusPacketFailure(1, endMarker()), messages.reconnectMeter);
  EXPECT_EQ(statusPacketFailure(2, endMarker()), messages.reconnectMeter);
  EXPECT_EQ(statusPacketFailure(2, startMarker()), std::nullopt);
  EXPECT_EQ(statusPacketFailure(3, endMarker()), std::nullopt);
}

TEST(StatusBlock, Values) {
  // Counts are hex; the mask and the memory type are read as decimal.
  const StatusCheck check = checkStatusBlock(
      statusAnswer(significant(/*zone 2*/ "0A", /*zone 3*/ "FF", /*mask*/ "05", /*zone 1*/ "63", "03")));
  ASSERT_TRUE(check.ok());
  // Zone counts are hex: "63" gives 6*16+3 = 99 for zone 1, "0A" gives 10 and "FF" gives 255,
  // while the mask "05" and the type "03" are taken as written.
  EXPECT_EQ(check.values.pidx1, 99);
  EXPECT_EQ(check.values.pidx2, 10);
  EXPECT_EQ(check.values.pidx3, 255);
  EXPECT_EQ(check.values.full, 5);
  EXPECT_EQ(check.values.mentype, 3);

  // The mask "10" gives 10 rather than 16; a mask with a letter digit such as "0A" is refused by
  // the answer checks above.
  const std::pair<const char*, int> masks[] = {{"00", 0}, {"07", 7}, {"10", 10}};
  for (const auto& [text, value] : masks)
    EXPECT_EQ(checkStatusBlock(statusAnswer({{14, text}})).values.full, value) << text;

  const std::pair<const char*, int> types[] = {{"07", 7}, {"17", 1}, {"12", 12}, {"10", 10}};
  for (const auto& [text, value] : types)
    EXPECT_EQ(checkStatusBlock(statusAnswer({{22, text}})).values.mentype, value) << text;

  EXPECT_EQ(checkStatusBlock(statusAnswer({{15, "05"}})).values.pidx1, 5);
}

TEST(MemoryTypes, TableAndUnknownValues) {
  const std::tuple<int, const char*, int> known[] = {
      {0, " 1*99 ", 99}, {1, " 2*90 ", 90}, {2, " 1*60 ", 60}, {3, " 2*48 ", 48},
      {4, " 2*60 ", 60}, {5, " 3*30 ", 30}, {6, " 3*40 ", 40}, {7, " 3*80 ", 80},
  };
  // Each caption reads zones*number padded with a space on each side, and total is the number
  // after the star: type 5 is " 3*30 " with 30.
  for (const auto& [value, caption, total] : known) {
    const auto type = lookupMemoryType(value);
    ASSERT_TRUE(type) << value;
    EXPECT_EQ(type->caption, caption);
    EXPECT_EQ(type->total, total);
  }
  // Each of these tested values, negative or 8 and above, gives no entry.
  for (int unknown : {-1, 8, 10, 15, 16}) EXPECT_FALSE(lookupMemoryType(unknown)) << unknown;
}

TEST(ZoneTable, ZoneValueSelectsTheRow) {
  const std::pair<com::Variant, int> cases[] = {
      {1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {com::Variant("2"), 2}, {com::Variant(3.0), 3},
      {com::Variant(), 1}, {com::Variant("zone"), 1}, {com::Variant::null(), 1},
  };
  // zoneOf reads the value as a number where it can ("2" and 3.0 both work) and falls back to zone
  // 1 for 0, 4, an empty or null value and text that is not a number.
  for (const auto& [value, zone] : cases) EXPECT_EQ(zoneOf(value), zone) << value.toString();

  // Zone n's row sends command n - 1 and carries the remark "0n"; an out-of-range zone such as 4
  // gets zone 1's row.
  EXPECT_EQ(zoneRow(1).command, 0x00);
  EXPECT_EQ(zoneRow(2).command, 0x01);
  EXPECT_EQ(zoneRow(3).command, 0x02);
  EXPECT_EQ(zoneRow(1).remark, "01");
  EXPECT_EQ(zoneRow(2).remark, "02");
  EXPECT_EQ(zoneRow(3).remark, "03");
  EXPECT_EQ(zoneRow(4).zone, 1);
}

TEST(ZoneTable, FullMask) {
  // Bit 1 zone 1, bit 2 zone 2, bit 4 zone 3; a mask above 7 marks no zone.
  for (int mask = 0; mask <= 12; ++mask) {
    for (int zone = 1; zone <= 3; ++zone) {
      // The expected value is bit zone - 1 of the mask, for masks up to 7 only: mask 5 = 1 + 4
      // marks zones 1 and 3, and mask 9 marks none although its lowest bit is set.
      const bool expected = mask <= 7 && (mask & (1 << (zone - 1))) != 0;
      EXPECT_EQ(isZoneFull(zone, mask), expected) << "mask " << mask << " zone " << zone;
    }
  }
  // A text mask is read as a number, so "3" marks zone 1; empty or unreadable text marks nothing.
  EXPECT_TRUE(isZoneFull(1, com::Variant("3")));
  EXPECT_FALSE(isZoneFull(1, com::Variant()));
  EXPECT_FALSE(isZoneFull(1, com::Variant("full")));
}

TEST(ZoneTransfer, PacketChecksAsTheyArrive) {
  const int total = 60;
  // With a total of 60, a zone answer runs from the start marker at index 0 through records at 1
  // to 60, where the end marker fails; at 61 either the end marker or any other packet passes.
  EXPECT_EQ(zonePacketFailure(0, total, startMarker()), std::nullopt);
  EXPECT_EQ(zonePacketFailure(0, total, packet("00 00 00 00 00 00 00 00")), messages.reconnectMeter);
  EXPECT_EQ(zonePacketFailure(1, total, packet("03 0A 8C 1E 10 25 80 48")), std::nullopt);
  EXPECT_EQ(zonePacketFailure(5, total, endMarker()), messages.reconnectMeter);
  EXPECT_EQ(zonePacketFailure(60, total, endMarker()), messages.reconnectMeter);
  EXPECT_EQ(zonePacketFailure(61, total, endMarker()), std::nullopt);
  EXPECT_EQ(zonePacketFailure(61, total, packet("01 02 03 04 05 06 07 08")), std::nullopt);
}

TEST(ZoneTransfer, ErasedSlotsAndTheEmptyZone) {
  Packet erased = packet("FF FF FF FF FF FF FF FF");
  // Only a record that is FF throughout is zeroed; a single FE byte leaves the record as it came.
  clearErasedRecord(erased);
  EXPECT_EQ(erased, packet("00 00 00 00 00 00 00 00"));

  Packet partly = packet("FF FF FF FF FF FF FF FE");
  clearErasedRecord(partly);
  EXPECT_EQ(partly, packet("FF FF FF FF FF FF FF FE"));

  // An empty list counts as no reading, and so does a list whose cleared record comes before a
  // sound one, while the list holding only the FE record does not.
  EXPECT_TRUE(zoneHoldsNoReading({}));
  const Packet records[] = {erased, packet("03 0A 8C 1E 10 25 80 48")};
  EXPECT_TRUE(zoneHoldsNoReading(records));
  const Packet kept[] = {partly};
  EXPECT_FALSE(zoneHoldsNoReading(kept));
}

TEST(ZoneTransfer, ParseCountIsBoundedToTheRecordsRead) {
  struct Case {
    bool full;
    int total, count, expected;
  };
  // A full zone gives total; otherwise the count is clamped into 0..total (75 gives 60, -3 gives
  // 0). A total of 0 or less gives 0 even for a full zone.
  const Case cases[] = {
      {true, 60, 10, 60}, {false, 60, 10, 10}, {false, 60, 60, 60},
      {false, 60, 75, 60}, {false, 60, -3, 0}, {true, 0, 5, 0}, {true, -1, 5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parseCount(c.full, c.total, c.count), c.expected)
        << c.full << " " << c.total << " " << c.count;
}

TEST(TwoSecondWait, ElapsedCountAllowsForTheMinuteRollOver) {
  const std::tuple<int, int, int> cases[] = {
      {10, 10, 0}, {10, 12, 2}, {59, 0, 1}, {59, 1, 2}, {30, 29, 59},
  };
  // Seconds wrap at 60: from 59 to 0 is 1 second, and from 30 to 29 is 59 rather than -1.
  for (const auto& [t0, s, elapsed] : cases) EXPECT_EQ(elapsedSeconds(t0, s), elapsed) << t0 << " " << s;
}

}  // namespace
}  // namespace download
