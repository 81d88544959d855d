// The HID layer on its own: report descriptors, the enumeration and detail
// contract, report reads on a stream that keeps no report boundaries, and
// on nodes that give one report per read as hidraw does, with the HID
// ioctls and the sysfs entries they fall back to.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "hid/Hid.h"
#include "hid/ReportDescriptor.h"
#include "metersim/MeterSimulator.h"
#include "metersim/TransportTest.h"

namespace {

using namespace hid;
using metersim::Node;

// One table row: the descriptor bytes, the input, output and feature report lengths expected from
// it (each counting the report ID byte in front), and whether the descriptor uses report IDs.
struct DescriptorCase {
  const char* name;
  std::vector<uint8_t> descriptor;
  uint16_t input, output, feature;
  bool numbered;
};

// Unnumbered reports also count one leading byte, where the report ID 0 goes. So a few bits of
// input round up to one byte and give 2. In the numbered case the longest report of each kind
// counts plus its ID byte: input is max(4, 16) + 1 = 17, output 2 + 1 = 3, feature 3 + 1 = 4.
// After the pop the size is back to 8 bits, so push and pop give 2 x 2 + 2 x 1 + 1 = 7.
TEST(ReportDescriptor, GivesReportLengthsWithTheReportIdByte) {
  const DescriptorCase cases[] = {
      {"meter", metersim::meterReportDescriptor(), 9, 2, 0, false},
      {"keyboard", metersim::keyboardReportDescriptor(), 9, 2, 0, false},
      {"mouse", metersim::mouseReportDescriptor(), 5, 0, 0, false},
      {"bits round up to bytes",
       {0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, 0xC0}, 2, 0, 0, false},
      {"numbered reports: the longest counts",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,              //
        0x85, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02,        // ID 1: 4 input bytes
        0x95, 0x02, 0x91, 0x02,                                // ID 1: 2 output bytes
        0x85, 0x02, 0x95, 0x10, 0x81, 0x02,                    // ID 2: 16 input bytes
        0x95, 0x03, 0xB1, 0x02,                                // ID 2: 3 feature bytes
        0xC0},
       17, 3, 4, true},
      {"push and pop restore the report size",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0xA4,  // push
        0x75, 0x10, 0x81, 0x02,                                                  // 2 x 16 bits
        0xB4, 0x81, 0x02,                                                        // pop: 2 x 8 bits
        0xC0},
       7, 0, 0, false},
      {"long items are skipped",
       {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x75, 0x08, 0x95, 0x08, 0x81,
        0x02, 0xC0},
       9, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = parseReportDescriptor(c.descriptor.data(), c.descriptor.size());
    // Malformed descriptors give an empty result, so each row must parse before its lengths are
    // compared.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->inputReportByteLength(), c.input);
    EXPECT_EQ(layout->outputReportByteLength(), c.output);
    EXPECT_EQ(layout->featureReportByteLength(), c.feature);
    EXPECT_EQ(layout->numbered, c.numbered);
  }
  const auto meter = metersim::meterReportDescriptor();
  const auto layout = parseReportDescriptor(meter.data(), meter.size());
  EXPECT_EQ(layout->usagePage, 0xFF00);
  EXPECT_EQ(layout->usage, 1);
}

// Each row must make parseReportDescriptor fail rather than return partial lengths: a truncated
// short or long item, unbalanced collections, report ID 0, a pop with nothing pushed, or a report
// size times count too large for the 16-bit lengths.
TEST(ReportDescriptor, RefusesMalformedDescriptors) {
  const struct {
    const char* name;
    std::vector<uint8_t> descriptor;
  } cases[] = {
      {"item cut short", {0x06, 0x00}},
      {"collection never closed", {0x05, 0x01, 0xA1, 0x01, 0x75, 0x08}},
      {"end without collection", {0xC0}},
      {"report id 0", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
      {"pop without push", {0xB4}},
      {"long item cut short", {0xFE, 0x05, 0x10, 0x00}},
      {"report too long", {0xA1, 0x01, 0x76, 0xFF, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02, 0xC0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parseReportDescriptor(c.descriptor.data(), c.descriptor.size()));
  }
}

// Fixture parameterised by the transport given to its constructor; the subclasses below pick one,
// and the tests add devices to sim before sim.start().
class HidLayerOn : public ::testing::Test {
 protected:
  explicit HidLayerOn(metersim::Transport transport) : sim(transport) {}

  // Walks the present HID interfaces by index until enumeration fails, and returns their paths in
  // the order enumeration gives them. A failure other than running out of items shows up in the
  // check after the loop.
  std::vector<std::string> enumerate() {
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    std::vector<std::string> paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
      DWORD size = 0;
      // The first call only asks for the buffer size the detail record needs.
      SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr);
      std::vector<uint8_t> buffer(size);
      // The record's first DWORD must hold the fixed detail record size, not the buffer size; the
      // path text follows those 4 bytes.
      const DWORD recordSize = kDetailDataASize;
      RtlMoveMemory(buffer.data(), &recordSize, 4);
      EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailA(
          set, &data, reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data()), size, &size, nullptr));
      paths.emplace_back(reinterpret_cast<const char*>(buffer.data() + 4));
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(set);
    return paths;
  }

  // Opens the node the simulator reports for that meter; a failed open is recorded as a test
  // failure but still returned.
  HANDLE openMeter(int meter = 0) { return openNode(sim.devicePath(meter)); }
  HANDLE openNode(const std::string& path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }

  metersim::MeterSimulator sim;
};

// Pseudo-terminals.
class HidLayer : public HidLayerOn {
 protected:
  HidLayer() : HidLayerOn(metersim::Transport::Pty) {}
};

// FUSE nodes that behave as hidraw nodes.
class HidrawNode : public HidLayerOn {
 protected:
  HidrawNode() : HidLayerOn(metersim::Transport::Fuse) {}
  // The hidraw tests are skipped where the FUSE transport cannot run.
  void SetUp() override { METERSIM_SKIP_UNLESS_AVAILABLE(sim); }
};

// Eleven nodes make hidraw10 appear. A text sort would put it between hidraw1 and hidraw2, so
// index 10 must hold hidraw10 for the order to be numeric.
TEST_F(HidLayer, EnumeratesNodesInNumericOrder) {
  for (int i = 0; i < 11; ++i) sim.addKeyboard(Node::Directory);
  sim.start();
  const auto paths = enumerate();
  ASSERT_EQ(paths.size(), 11u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(paths[i], sim.devRoot() + "/hidraw" + std::to_string(i));
}

// Checks the size and buffer rules of the enumeration and detail records, then that a destroyed
// set or closed handle is refused afterwards.
TEST_F(HidLayer, KeepsTheWindowsRecordContracts) {
  sim.addMeter();
  sim.start();
  GUID guid;
  HidD_GetHidGuid(&guid);
  HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = 32;  // the 64-bit record size is not this record
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  // Only 28 is accepted as the interface record size.
  data.cbSize = 28;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &data));
  EXPECT_EQ(data.InterfaceClassGuid, guid);

  DWORD size = 0;
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // 4 bytes for the record size field, the path, and its terminating zero.
  EXPECT_EQ(size, 4 + sim.devicePath().size() + 1);
  std::vector<uint8_t> buffer(size + 1);
  // The buffer is large enough, but its size written as the record size is refused. Only the fixed
  // record size is valid there.
  const DWORD wrongRecordSize = static_cast<DWORD>(buffer.size());
  RtlMoveMemory(buffer.data(), &wrongRecordSize, 4);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  // With a valid record size, a buffer one byte short gives the size error instead, even with no
  // pointer for the required size.
  const DWORD recordSize = 5;
  RtlMoveMemory(buffer.data(), &recordSize, 4);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size - 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  // A second destroy fails, and the stale set cannot be enumerated.
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  HANDLE h = openMeter();
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  ASSERT_TRUE(HidD_GetAttributes(h, &attributes));
  EXPECT_EQ(attributes.VendorID, 0x1241);
  EXPECT_EQ(attributes.ProductID, 0x0150);
  EXPECT_TRUE(CloseHandle(h));
  // The same holds for file handles: after a close, the handle is invalid for both CloseHandle and
  // HidD_GetAttributes.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HidD_GetAttributes(h, &attributes));
}

// A directory node is refused as access denied, and a dangling node as not found. Any disposition
// other than OPEN_EXISTING is not supported, and an empty path is an invalid parameter.
TEST_F(HidLayer, OpenFailuresSayWhy) {
  sim.addKeyboard(Node::Directory);
  sim.addKeyboard(Node::Dangling);
  sim.start();
  const auto paths = enumerate();
  ASSERT_EQ(paths.size(), 2u);
  const struct {
    std::string path;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {paths[0], OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {paths[1], OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {paths[0], 1 /* CREATE_NEW */, ERROR_NOT_SUPPORTED},
      {"", OPEN_EXISTING, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Share mode 3 is FILE_SHARE_READ | FILE_SHARE_WRITE.
    EXPECT_EQ(CreateFileA(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 3, nullptr, c.disposition, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// On a pseudo-terminal the stream keeps no report boundaries, so ReadFile waits until a whole
// 9-byte report is assembled: the report ID 0 plus 8 data bytes.
TEST_F(HidLayer, ReadsOneWholeReportFromAStreamInFragments) {
  const int meter = sim.addMeter();
  sim.start();
  HANDLE h = openMeter(meter);
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  ASSERT_TRUE(HidD_GetPreparsedData(h, &preparsed));
  HIDP_CAPS caps{};
  ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
  EXPECT_EQ(caps.InputReportByteLength, 9);
  EXPECT_EQ(caps.OutputReportByteLength, 2);
  EXPECT_EQ(caps.UsagePage, 0xFF00);
  EXPECT_TRUE(HidD_FreePreparsedData(preparsed));
  // Freeing the same preparsed data twice fails, and the freed pointer is refused by HidP_GetCaps.
  EXPECT_FALSE(HidD_FreePreparsedData(preparsed));
  EXPECT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_INVALID_PREPARSED_DATA);

  // Three bytes now, five later, then two reports at once.
  std::thread sender([&] {
    sim.sendRawBytes(0, {1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 5 bytes finish the first report (1-3 already came), then two 8-byte reports follow at once:
    // 5 + 8 + 8 = 21.
    sim.sendRawBytes(0, {4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28});
  });
  uint8_t report[9];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr));
  sender.join();
  EXPECT_EQ(got, 9u);
  EXPECT_EQ(std::vector<uint8_t>(report, report + 9), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  for (uint8_t first : {11, 21}) {
    ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr));
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(report[1], first);
    // Each report's last data byte is its first plus 7: 11 gives 18, 21 gives 28.
    EXPECT_EQ(report[8], first + 7);
  }

  uint8_t small[8];
  // A read buffer shorter than the 9-byte input report is refused instead of truncating.
  EXPECT_FALSE(ReadFile(h, small, sizeof small, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  const uint8_t shortReport[1] = {0};
  // A write must hold the whole 2-byte output report, its ID byte included.
  EXPECT_FALSE(WriteFile(h, shortReport, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
  const uint8_t command[2] = {0, 0x42};
  EXPECT_TRUE(WriteFile(h, command, 2, &got, nullptr));
  EXPECT_EQ(got, 2u);
  EXPECT_TRUE(sim.waitForOutputReports(1, meter));
  CloseHandle(h);
}

// Its longest input report, ID 2 with 5 bytes, gives a 6-byte report with the ID.
const std::vector<uint8_t> kNumberedDescriptor{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,  //
                                               0x85, 0x01, 0x95, 0x02, 0x81, 0x02,                    // ID 1: 2 bytes
                                               0x85, 0x02, 0x95, 0x05, 0x81, 0x02, 0xC0};             // ID 2: 5 bytes

TEST_F(HidLayer, ReadsNumberedReportsByTheirOwnLength) {
  const int device = sim.addDevice({"numbered", 0x1111, 0x2222, kNumberedDescriptor, Node::Device});
  sim.start();
  HANDLE h = openNode(sim.devRoot() + "/hidraw" + std::to_string(device));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // In a stream the first byte of each report is its ID and picks how many bytes follow: ID 2
  // takes 5, then ID 1 takes 2.
  sim.sendRawBytes(device, {2, 1, 2, 3, 4, 5, 1, 9, 8});
  uint8_t report[6] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(report, report + 6), (std::vector<uint8_t>{2, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(report, report + 3), (std::vector<uint8_t>{1, 9, 8}));
  // report[3] still held 3 from the first read, so the zero shows the tail is cleared, not just
  // left alone.
  EXPECT_EQ(report[3], 0);  // the shorter report leaves the rest zero
  CloseHandle(h);
}

// On hidraw-like nodes each sent chunk is one report. The reader returns one chunk per read, never
// joining or splitting them across reads.
TEST_F(HidrawNode, ReadsOneReportPerReadWithTheReportIdInFront) {
  const int meter = sim.addMeter();
  const int numbered = sim.addDevice({"numbered", 0x1111, 0x2222, kNumberedDescriptor, Node::Device});
  sim.start();
  HANDLE m = openMeter(meter), n = openNode(sim.devRoot() + "/hidraw" + std::to_string(numbered));
  ASSERT_NE(m, INVALID_HANDLE_VALUE);
  ASSERT_NE(n, INVALID_HANDLE_VALUE);

  // An unnumbered report gets its ID 0 in front; one longer than the
  // report length keeps its start only, and the next read is the next report.
  sim.sendRawBytes(0, {1, 2, 3, 4, 5, 6, 7, 8});
  // 12 bytes here are cut to 8; bytes 19 to 22 are dropped, not kept for the next read.
  sim.sendRawBytes(0, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});
  sim.sendRawBytes(0, {31, 32, 33, 34, 35, 36, 37, 38});
  uint8_t report[9];
  DWORD got = 0;
  for (const std::vector<uint8_t>& expected : {std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                               std::vector<uint8_t>{0, 11, 12, 13, 14, 15, 16, 17, 18},
                                               std::vector<uint8_t>{0, 31, 32, 33, 34, 35, 36, 37, 38}}) {
    ASSERT_TRUE(ReadFile(m, report, sizeof report, &got, nullptr)) << GetLastError();
    EXPECT_EQ(got, 9u);
    EXPECT_EQ(std::vector<uint8_t>(report, report + 9), expected);
  }

  // Numbered reports come with their ID; a shorter one leaves the rest zero.
  sim.sendRawBytes(numbered, {2, 1, 2, 3, 4, 5});
  sim.sendRawBytes(numbered, {1, 9, 8});
  uint8_t six[6];
  ASSERT_TRUE(ReadFile(n, six, sizeof six, &got, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{2, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(ReadFile(n, six, sizeof six, &got, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(six, six + 6), (std::vector<uint8_t>{1, 9, 8, 0, 0, 0}));

  const uint8_t command[2] = {0, 0x42};
  EXPECT_TRUE(WriteFile(m, command, 2, &got, nullptr));
  EXPECT_TRUE(sim.waitForOutputReports(1, meter));
  // The simulator records the output report as written, ID byte included.
  EXPECT_EQ(sim.outputReports(meter), (std::vector<std::vector<uint8_t>>{{0x00, 0x42}}));
  CloseHandle(m);
  CloseHandle(n);
}

// Identity (vendor and product) and report lengths come from the node's ioctls when the handle may
// transfer. Otherwise identity comes from the sysfs uevent and lengths from the sysfs descriptor;
// without these, the call fails.
TEST_F(HidrawNode, LearnsIdentityAndReportLengthsFromItsIoctlsElseFromSysfs) {
  const struct {
    const char* name;
    bool ioctls, uevent, descriptor;
    DWORD access;
    bool identified, described;
  } cases[] = {
      {"ioctls only", true, false, false, GENERIC_READ | GENERIC_WRITE, true, true},
      {"sysfs only", false, true, true, GENERIC_READ | GENERIC_WRITE, true, true},
      {"neither", false, false, false, GENERIC_READ | GENERIC_WRITE, false, false},
      // A handle opened for no transfer cannot ask the node.
      {"no access, sysfs", true, true, false, 0, true, false},
      {"no access, no sysfs", true, false, false, 0, false, false},
  };
  // Devices are added in table order, so case i is node hidrawi when opened below.
  for (const auto& c : cases) {
    metersim::DeviceDescription d{"meter", 0x1241, 0x0150, metersim::meterReportDescriptor(), Node::Device};
    d.answersIoctls = c.ioctls;
    d.ueventInSysfs = c.uevent;
    d.descriptorInSysfs = c.descriptor;
    sim.addDevice(d);
  }
  sim.start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    HANDLE h = openNode(sim.devRoot() + "/hidraw" + std::to_string(i), c.access);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HIDD_ATTRIBUTES attributes{};
    EXPECT_EQ(HidD_GetAttributes(h, &attributes) != 0, c.identified);
    if (c.identified) {
      EXPECT_EQ(attributes.VendorID, 0x1241);
      EXPECT_EQ(attributes.ProductID, 0x0150);
    }
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    EXPECT_EQ(HidD_GetPreparsedData(h, &preparsed) != 0, c.described);
    if (c.described) {
      HIDP_CAPS caps{};
      ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
      EXPECT_EQ(caps.InputReportByteLength, 9);
      EXPECT_EQ(caps.OutputReportByteLength, 2);
      HidD_FreePreparsedData(preparsed);
    }
    CloseHandle(h);
  }
}

// 100 reports are sent at once, but the node keeps only kHidrawQueueLimit unread ones. The oldest
// are read in order, with byte 1 equal to k because the ID 0 comes first.
TEST_F(HidrawNode, AReaderThatFallsBehindGetsTheOldestReportsAndLosesTheRest) {
  const int meter = sim.addMeter();
  sim.start();
  HANDLE h = openMeter(meter);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<metersim::Packet> answer;
  for (uint8_t k = 0; k < 100; ++k) answer.push_back({k, 0, 0, 0, 0, 0, 0, k});
  sim.sendPackets(answer, meter, metersim::Pace::AtOnce);

  uint8_t report[9];
  DWORD got = 0;
  for (size_t k = 0; k < metersim::kHidrawQueueLimit; ++k) {
    ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr)) << k;
    EXPECT_EQ(report[1], k);
  }
  const auto start = std::chrono::steady_clock::now();
  // The read must wait at least 4.9 seconds before timing out, so none of the reports past the
  // limit arrives later.
  EXPECT_FALSE(ReadFile(h, report, sizeof report, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));

  // Once it has caught up, what comes next arrives again.
  sim.sendPackets({{0xAA, 0, 0, 0, 0, 0, 0, 0}}, meter);
  ASSERT_TRUE(ReadFile(h, report, sizeof report, &got, nullptr));
  EXPECT_EQ(report[1], 0xAA);
  CloseHandle(h);
}

}  // namespace
