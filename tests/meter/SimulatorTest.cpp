// The simulated meter itself: record encoding, the memory image and the
// faults, seen through the real library as the download will see them.

#include "MeterFixture.h"

namespace metertest {
namespace {

using metersim::Fault;
using metersim::MeterImage;
using metersim::Packet;
using metersim::Reading;

// Each case is traced by its third byte, which differs in every row.
TEST(SimulatedRecord, EncodesAReadingAsTheMeterStoresIt) {
  const struct {
    Reading reading;
    Packet bytes;
  } cases[] = {
      {{3, 5, 14, 30, 125, 80, 72}, {0x03, 0x05, 0x82, 0x1E, 0x10, 0x25, 0x80, 0x48}},
      {{12, 25, 12, 0, 98, 60, 7}, {0x0C, 0x19, 0x8C, 0x00, 0x00, 0x98, 0x60, 0x07}},   // noon
      {{1, 31, 0, 59, 200, 110, 150}, {0x01, 0x1F, 0x0C, 0x3B, 0x21, 0x00, 0x10, 0x96}},  // midnight
      {{7, 4, 9, 5, 119, 79, 61}, {0x07, 0x04, 0x09, 0x05, 0x10, 0x19, 0x79, 0x3D}},
      {{7, 4, 23, 5, 119, 79, 61}, {0x07, 0x04, 0x8B, 0x05, 0x10, 0x19, 0x79, 0x3D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hexTexts(c.bytes)[2]);
    EXPECT_EQ(metersim::encodeRecord(c.reading), c.bytes);
  }
}

// Each value set is checked at its byte in the status block: count 99 is 0x63 at byte 15, count 5
// is at byte 12, count 80 is 0x50 at byte 13, full mask 5 is at byte 14, and type 7 is at byte 22.
// The status answer is four packets framed by the start and end markers.
TEST(SimulatedImage, LaysOutTheStatusBlock) {
  MeterImage image(7);
  image.setCount(1, 99);
  image.setCount(2, 5);
  image.setCount(3, 80);
  image.setFullMask(5);
  const auto block = image.statusBlock();
  EXPECT_EQ(block[15], 0x63);
  EXPECT_EQ(block[12], 0x05);
  EXPECT_EQ(block[13], 0x50);
  EXPECT_EQ(block[14], 0x05);
  EXPECT_EQ(block[22], 0x07);
  const auto answer = image.statusAnswer();
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer[0], metersim::kStartMarker);
  EXPECT_EQ(answer[3], metersim::kEndMarker);

  image.setMemoryType(10);  // decimal digits in hex form: "10"
  // A raw status byte write overrides the byte that setFullMask fills.
  image.setStatusByte(14, 0x0A);
  EXPECT_EQ(image.statusBlock()[22], 0x10);
  EXPECT_EQ(image.statusBlock()[14], 0x0A);
  // Only the start and end markers.
  EXPECT_EQ(image.zoneAnswer(1).size(), 2u);  // no slots for an unknown type
}

// A zone answer is the type's capacity plus the two markers, so type 0 gives 99 + 2 = 101 packets.
// An empty image answers erased records from the first slot on.
TEST(SimulatedImage, AnswersEverySlotOfTheCapacity) {
  for (int type = 0; type < 8; ++type) {
    SCOPED_TRACE(type);
    const int capacity[] = {99, 90, 60, 48, 60, 30, 40, 80};
    const MeterImage image(type);
    const auto answer = image.zoneAnswer(3);
    ASSERT_EQ(answer.size(), static_cast<size_t>(capacity[type] + 2));
    EXPECT_EQ(answer.front(), metersim::kStartMarker);
    EXPECT_EQ(answer[1], metersim::kErasedRecord);
    EXPECT_EQ(answer.back(), metersim::kEndMarker);
  }
}

// 35 readings into 30 slots overwrite readings 1 to 5 with 31 to 35. The count wraps to 35 - 30 =
// 5, and zone 2 sets bit 2 in the full mask.
TEST(SimulatedImage, AFullZoneWrapsAroundAsARing) {
  MeterImage image(5);  // 30 per zone
  for (int i = 1; i <= 35; ++i) image.addReading(2, {1, i % 28 + 1, 8, i, 120, 80, 60});
  EXPECT_EQ(image.count(2), 5);
  EXPECT_EQ(image.fullMask(), 2);
  EXPECT_EQ(image.record(2, 4)[3], 35);  // slot count - 1: the newest
  EXPECT_EQ(image.record(2, 5)[3], 6);   // slot count: the oldest
  EXPECT_EQ(image.count(1), 0);

  // Exactly 30 readings keep the count at 30 instead of wrapping to 0, and they still mark zone 1
  // full.
  MeterImage exact(5);
  for (int i = 1; i <= 30; ++i) exact.addReading(1, {1, 1, 8, i, 120, 80, 60});
  EXPECT_EQ(exact.count(1), 30);
  EXPECT_EQ(exact.fullMask(), 1);
}

// Each fault names the command whose answer it hits and which answer or packet. The status answer
// gets a wrong start marker, the first zone answer ends at packet 5, and the second carries
// garbage in place of the first record.
TEST_P(MeterTest, FaultsStrikeTheAnswerTheyAreMeantFor) {
  MeterImage image(2);
  image.addReading(1, {3, 5, 14, 30, 125, 80, 72});
  sim.addMeter(image);
  sim.injectFault({Fault::WrongStartMarker, 0, 0x09});
  sim.injectFault({Fault::EarlyEndMarker, 5, 0x00});
  sim.injectFault({Fault::Garbage, 1, 0x00});  // the second zone answer
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);

  ASSERT_EQ(meter.write({0x09}), com::S_OK);
  auto first = meter.read();
  ASSERT_TRUE(first);
  EXPECT_NE(*first, hexTexts(metersim::kStartMarker));
  // The rest of the four-packet status answer still arrives.
  for (int p = 1; p < 4; ++p) ASSERT_TRUE(meter.read());

  ASSERT_EQ(meter.write({0x00}), com::S_OK);
  EXPECT_EQ(meter.read(), hexTexts(metersim::kStartMarker));
  EXPECT_EQ(meter.read(), hexTexts(metersim::encodeRecord({3, 5, 14, 30, 125, 80, 72})));
  for (int p = 2; p < 5; ++p) EXPECT_EQ(meter.read(), hexTexts(metersim::kErasedRecord));
  EXPECT_EQ(meter.read(), hexTexts(metersim::kEndMarker));  // packet 5 of 61, and nothing after it

  ASSERT_EQ(meter.write({0x00}), com::S_OK);
  EXPECT_EQ(meter.read(), hexTexts(metersim::kStartMarker));
  const auto noise = meter.read();
  ASSERT_TRUE(noise);
  EXPECT_NE(*noise, hexTexts(metersim::encodeRecord({3, 5, 14, 30, 125, 80, 72})));
  for (int p = 2; p < 62; ++p) ASSERT_TRUE(meter.read()) << "packet " << p;  // the rest comes whole
  // Each command the meter received is logged once and in order.
  EXPECT_EQ(sim.commands(), (std::vector<uint8_t>{0x09, 0x00, 0x00}));
}

// The library opens the first meter it finds, so only that one gets commands. Four status packets
// of 8 bytes give 32 texts, and text 22 is the first meter's type 0 as "00".
TEST_P(MeterTest, SeveralMetersAnswerEachForItself) {
  MeterImage one(0), two(5);
  sim.addMeter(one);
  sim.addMeter(two);
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);
  ASSERT_EQ(meter.write({0x09}), com::S_OK);
  const std::vector<std::string> status = meter.readTexts(4);
  ASSERT_EQ(status.size(), 32u);
  EXPECT_EQ(status[22], "00");  // the first meter's memory type
  EXPECT_TRUE(sim.commands(1).empty());
}

}  // namespace
}  // namespace metertest
