// One exchange with the meter through a replayed port: what it reads and
// checks, and the limit on the time the whole exchange may take.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestPackets.h"
#include "download_core/ReadMeter.h"
#include "replay/ReplayPort.h"
#include "strings/TextIds.h"

namespace download {
namespace {

constexpr const strings::MessageIds& messages = strings::textIds.message;

using namespace std::chrono_literals;
using testing::endMarker;
using testing::packet;
using testing::startMarker;

// A meter of memory type 7 (three zones of 80 slots) whose zone 1 holds
// `count` readings, the other slots erased.
replay::ReplayPort meterWithReadings(int count, const std::string& memoryType = "07") {
  char zone1[8];
  std::snprintf(zone1, sizeof zone1, "%02X", count);
  std::vector<Packet> status = {startMarker(), packet("00 00 00 00 00 00 00 " + std::string(zone1)),
                                packet("00 00 00 00 00 00 " + memoryType + " 00"), endMarker()};
  std::vector<Packet> zone = {startMarker()};
  for (int slot = 0; slot < 80; ++slot) {
    char record[32];
    std::snprintf(record, sizeof record, "01 %02X 05 00 11 20 80 48", slot + 1);
    zone.push_back(slot < count ? packet(record) : packet("FF FF FF FF FF FF FF FF"));
  }
  zone.push_back(endMarker());
  replay::ReplayPort meter;
  meter.answer(StatusCommand, status).answer(0x00, zone);
  return meter;
}

// The seconds field moves on at every look, so the wait before the zone
// ends at once; the monotonic time moves only when a test moves it.
struct TestClock {
  std::chrono::milliseconds now{0};
  int tick = 0;
  int pauses = 0;
  DownloadClock clock() {
    return {[this] { return (tick++) % 60; }, [this] { ++pauses; }, [] { return CalendarDay{2024, 6, 15}; },
            [this] { return now; }};
  }
};

TEST(ReadMeter, ReadsTheStatusThenTheZoneOnShow) {
  TestClock time;
  replay::ReplayPort meter = meterWithReadings(5);

  const MeterRead read = readMeter(meter, 1, time.clock());

  EXPECT_EQ(read.message, 0);
  EXPECT_EQ(meter.commands(), (std::vector<std::uint8_t>{StatusCommand, 0x00}));
  EXPECT_EQ(meter.reads(), 4 + 82);  // the status, then the opening packet, 80 records and the closing one
  EXPECT_EQ(read.statusPackets.size(), 4u);
  ASSERT_TRUE(read.status && read.memoryType);
  EXPECT_EQ(read.status->pidx1, 5);
  EXPECT_EQ(read.memoryType->total, 80);
  EXPECT_EQ(read.zoneCount, 5);
  EXPECT_FALSE(read.zoneFull);
  EXPECT_EQ(read.parseCount, 5);
  ASSERT_EQ(read.records().size(), 80u);
  EXPECT_EQ(joinPacket(read.records()[4]), "0105050011208048");
  EXPECT_EQ(joinPacket(read.records()[5]), "0000000000000000");  // an erased slot reads as empty
  EXPECT_EQ(time.pauses, 1);  // the wait before the zone: two seconds by the seconds field
}

TEST(ReadMeter, EndsWhereTheAnswerEnds) {
  struct Case {
    const char* what;
    replay::ReplayPort meter;
    int message;
    int reads;
    std::vector<std::uint8_t> commands;
  };
  replay::ReplayPort silent = meterWithReadings(5);
  std::vector<Packet> cut = {startMarker()};
  for (int i = 0; i < 9; ++i) cut.push_back(packet("01 01 05 00 11 20 80 48"));
  silent.answer(0x00, cut);  // the meter stops after ten packets
  Case cases[] = {
      {"meter stops answering", silent, messages.reconnectMeter, 4 + 11, {StatusCommand, 0x00}},
      {"zone holds nothing", meterWithReadings(0), messages.noData, 4, {StatusCommand}},
  };
  for (Case& c : cases) {
    TestClock time;
    const MeterRead read = readMeter(c.meter, 1, time.clock());
    EXPECT_EQ(read.message, c.message) << c.what;
    EXPECT_EQ(c.meter.reads(), c.reads) << c.what;
    EXPECT_EQ(c.meter.commands(), c.commands) << c.what;
    EXPECT_TRUE(read.records().empty()) << c.what;
  }
}

TEST(ReadMeter, UnknownMemoryTypeStopsAfterTheStatus) {
  TestClock time;
  replay::ReplayPort meter = meterWithReadings(5, "08");
  const MeterRead read = readMeter(meter, 1, time.clock());
  EXPECT_EQ(read.message, 0);
  EXPECT_TRUE(read.unknownMemoryType());
  EXPECT_EQ(meter.commands(), std::vector<std::uint8_t>{StatusCommand});
  EXPECT_EQ(time.tick, 0);  // no wait for a zone that is never asked for
}

TEST(ReadMeter, WholeExchangeEndsOnceItHasRunForThirtySeconds) {
  // 86 reports in all: four of the status and 82 of the zone. Each read may
  // wait only for what is left of the 30 seconds.
  struct Case {
    std::chrono::milliseconds perReport;
    int message;
    int reads;
    std::vector<std::uint8_t> commands;
    std::chrono::milliseconds lastWait;  // what the last read was allowed
  };
  const Case cases[] = {
      {300ms, 0, 86, {StatusCommand, 0x00}, 4500ms},                      // 25.8 s in all
      {349ms, messages.reconnectMeter, 86, {StatusCommand, 0x00}, 335ms},   // the last report comes at 30.014 s
      {4900ms, messages.reconnectMeter, 7, {StatusCommand, 0x00}, 600ms},   // just inside a read's own limit each time
      {10s, messages.reconnectMeter, 3, {StatusCommand}, 10s},              // the status alone takes too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perReport.count());
    TestClock time;
    time.now = 1000s;  // the exchange counts from its own start
    replay::ReplayPort meter = meterWithReadings(5);
    meter.onRead([&] { time.now += c.perReport; });

    const MeterRead read = readMeter(meter, 1, time.clock());

    EXPECT_EQ(read.message, c.message);
    EXPECT_EQ(meter.reads(), c.reads);
    EXPECT_EQ(meter.commands(), c.commands);
    ASSERT_FALSE(meter.waits().empty());
    EXPECT_EQ(meter.waits().front(), 30s);
    EXPECT_EQ(meter.waits().back(), c.lastWait);
  }
}

TEST(ReadMeter, PortFailuresPassThrough) {
  class BrokenPort : public replay::ReplayPort {
   public:
    void write(std::uint8_t) override { throw PortFailure("no library"); }
  } meter;
  TestClock time;
  EXPECT_THROW(readMeter(meter, 1, time.clock()), PortFailure);
}

}  // namespace
}  // namespace download
