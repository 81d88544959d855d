/*
 * Tests the Cuffport meter component, used through COM, against a simulated set of HID device
 * nodes, and every MeterTest runs once per transport. Each test adds devices to `sim` in
 * enumeration order, calls `sim.start()`, and then drives `Meter` objects through open, write,
 * read and close. Results are compared as HRESULT texts and as two-digit hex texts, so a failure
 * prints readable values. `openFileCount()` is taken after the simulator starts, so the checks
 * count only descriptors that the meter itself opens or releases. The registration test also
 * checks the registry file that registration writes and unregistration empties.
 */
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "MeterFixture.h"
#include "com/Registry.h"

namespace metertest {
namespace {

using com::formatHResult;
using metersim::Fault;
using metersim::FaultPlan;
using metersim::Node;
using metersim::Packet;

// The HRESULT form of run-time error 9 (low word 0x0009), which every transfer gives when no meter
// device is open.
const std::string kError9 = "0x800A0009";
// Builds the pair in the order that `reportLengths()` returns it, input length first: `lengths(9,
// 2)` is a 9-byte input report and a 2-byte output report.
std::pair<uint16_t, uint16_t> lengths(uint16_t in, uint16_t out) { return {in, out}; }
const std::string kTimeout = "0x800A0039";      // run-time error 57
const std::string kDeviceGone = "0x800A0044";   // run-time error 68

TEST_P(MeterTest, RegistrationRecordsTheClassAndUnregistrationRemovesIt) {
  // Loads the registry file that the fixture registered the library into, and looks up the class,
  // type library and interface sections by their ids.
  const com::registry::File f = com::registry::File::load(registry.path());
  const com::registry::Section* cls = f.find(com::registry::classSectionName(cuffport::CLSID_Cuffport));
  ASSERT_TRUE(cls);
  char resolved[PATH_MAX];
  // `realpath` resolves links and relative parts, so the recorded InprocServer32 path must be the
  // library's canonical absolute path; a missing library fails here rather than at the comparison.
  ASSERT_TRUE(::realpath(metersim::cuffportLibraryPath().c_str(), resolved));
  EXPECT_EQ(*cls->value("InprocServer32"), resolved);
  EXPECT_EQ(*cls->value("ThreadingModel"), "Apartment");
  EXPECT_EQ(*cls->value("ProgID"), "Cuffkit.Cuffport");
  EXPECT_EQ(*cls->value("TypeLib"), "{3BA5ED97-C5A3-4AA1-9F0C-A8E9A0F0389A}");
  const com::registry::Section* lib = f.find(com::registry::typeLibSectionName(cuffport::LIBID_Cuffkit));
  ASSERT_TRUE(lib);
  EXPECT_EQ(*lib->value("Name"), "Cuffkit");
  EXPECT_EQ(*lib->value("Version"), "1.0");
  const com::registry::Section* itf = f.find(com::registry::interfaceSectionName(cuffport::IID__Cuffport));
  ASSERT_TRUE(itf);
  EXPECT_EQ(*itf->value("Name"), "_Cuffport");

  { Meter created; }  // creation works while registered

  // Unregistration runs only after the scoped Meter above has been destroyed, so no live object
  // holds the class.
  ASSERT_EQ(registry.unregisterLibrary(), com::S_OK);
  void* object = nullptr;
  // Creation must now fail with REGDB_E_CLASSNOTREG and leave the out pointer null.
  EXPECT_EQ(formatHResult(com::CoCreateInstance(cuffport::CLSID_Cuffport, cuffport::IID__Cuffport, &object)),
            formatHResult(com::REGDB_E_CLASSNOTREG));
  EXPECT_EQ(object, nullptr);
  // Unregistration removes the type library and interface sections as well as the class, leaving
  // no section at all.
  EXPECT_TRUE(com::registry::File::load(registry.path()).sections().empty());
}

// COM identity rule: the IUnknown reached from any interface of one object is the same pointer,
// and the dual `_Cuffport` interface is the IDispatch pointer itself.
TEST_P(MeterTest, OffersItsInterfacesUnderOneIdentity) {
  Meter meter;
  com::ComPtr<com::IUnknown> unknown, dispatch;
  com::ComPtr<cuffport::_Cuffport> again;
  com::ComPtr<com::IUnknown> fromDiagnostics;
  ASSERT_EQ(meter->QueryInterface(com::IID_IUnknown, unknown.putVoid()), com::S_OK);
  ASSERT_EQ(meter->QueryInterface(com::IID_IDispatch, dispatch.putVoid()), com::S_OK);
  ASSERT_EQ(meter->QueryInterface(cuffport::IID__Cuffport, again.putVoid()), com::S_OK);
  // The diagnostics interface must hand back the same IUnknown as the main interface, or callers
  // would see two objects.
  ASSERT_EQ(meter.diagnostics()->QueryInterface(com::IID_IUnknown, fromDiagnostics.putVoid()), com::S_OK);
  EXPECT_EQ(unknown.get(), fromDiagnostics.get());
  EXPECT_EQ(static_cast<void*>(again.get()), static_cast<void*>(dispatch.get()));
  // Seeded with a non-null value so the test can see that a refused QueryInterface clears the out
  // pointer; the library id is not an interface id.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(meter->QueryInterface(cuffport::LIBID_Cuffkit, &none), com::E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

// What is plugged in, in enumeration order.
enum class Plugged { RefusingKeyboard, DanglingKeyboard, Mouse, Meter, OtherMeterModel };

// One device-search scenario: what is plugged in, whether a meter must be found, which hidraw node
// must end up open, and whose command log gets the write.
struct OpenCase {
  const char* name;
  std::vector<Plugged> devices;
  bool found;
  int openedHidraw;  // the node that must be open, -1 for none
  // The simulator's index of the meter that must receive the command, counting meters only: in
  // two_meters the first meter sits at hidraw1 behind the mouse, yet it is meter 0.
  int answeringMeter;
};

// Lets GoogleTest print a parameter as its case name instead of a byte dump.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenDevice : public MeterTestBase,
                   public ::testing::WithParamInterface<std::tuple<OpenCase, metersim::Transport>> {
 protected:
  // The transport half of the parameter reaches the base fixture before the test body runs.
  OpenDevice() : MeterTestBase(std::get<1>(GetParam())) {}
};

TEST_P(OpenDevice, FindsTheFirstMatchingInterfaceAndClosesEveryOther) {
  const OpenCase& c = std::get<0>(GetParam());
  for (Plugged p : c.devices) {
    switch (p) {
      case Plugged::RefusingKeyboard: sim.addKeyboard(Node::Directory); break;
      case Plugged::DanglingKeyboard: sim.addKeyboard(Node::Dangling); break;
      case Plugged::Mouse: sim.addMouse(); break;
      case Plugged::Meter: sim.addMeter(); break;
      case Plugged::OtherMeterModel: sim.addMeter(metersim::MeterImage(), 0x1241, 0x0151); break;
    }
  }
  // Every device must be added before the start, because the simulator's nodes are fixed from then
  // on.
  sim.start();
  const int before = openFileCount();
  {
    Meter meter;
    EXPECT_EQ(meter.open(), c.found);
    // A found meter adds exactly one descriptor, so every non-matching interface opened during the
    // search must have been closed again; a failed search adds none.
    EXPECT_EQ(openFileCount(), before + (c.found ? 1 : 0));
    EXPECT_EQ(meter.deviceOpen(), c.found);
    if (c.openedHidraw >= 0) {
      EXPECT_EQ(meter.devicePath(), sim.devRoot() + "/hidraw" + std::to_string(c.openedHidraw));
      // Sending the status command 0x09 proves that the node held open is the meter and not some
      // other device.
      ASSERT_EQ(meter.write({0x09}), com::S_OK);
      EXPECT_TRUE(sim.waitForOutputReports(1, c.answeringMeter));
      EXPECT_EQ(sim.commands(c.answeringMeter), std::vector<uint8_t>{0x09});
    }
    // Close reports S_OK whether or not anything was opened.
    EXPECT_EQ(meter.close(), com::S_OK);
    EXPECT_EQ(openFileCount(), before);
  }
  EXPECT_EQ(openFileCount(), before);
}

// Crosses each case with every transport. other_model differs from the meter only in its product
// id (0x0151 against 0x0150), so it must not match; in refusing_keyboard_first the keyboard is
// hidraw0, the mouse hidraw1 and the meter hidraw2.
INSTANTIATE_TEST_SUITE_P(
    Devices, OpenDevice,
    ::testing::Combine(
        ::testing::Values(
            OpenCase{"nothing", {}, false, -1, 0},
            OpenCase{"keyboard_and_mouse", {Plugged::RefusingKeyboard, Plugged::Mouse}, false, -1, 0},
            OpenCase{"other_model", {Plugged::Mouse, Plugged::OtherMeterModel}, false, -1, 0},
            OpenCase{"refusing_keyboard_first", {Plugged::RefusingKeyboard, Plugged::Mouse, Plugged::Meter}, true, 2, 0},
            OpenCase{"dangling_node_first", {Plugged::DanglingKeyboard, Plugged::Meter}, true, 1, 0},
            OpenCase{"two_meters", {Plugged::Mouse, Plugged::Meter, Plugged::Meter}, true, 1, 0}),
        metersim::everyTransport()),
    metersim::caseOnTransportName<OpenCase>);

// Every MeterTest of this program, in every file, runs on both transports.
INSTANTIATE_TEST_SUITE_P(Transports, MeterTest, metersim::everyTransport(), metersim::transportTestName);

// The second meter has ids of 0x8000 and above, read as signed 16-bit numbers: 0x9241 is 37441,
// which is -28095 as int16, and 0x8150 is -32432. A VT_I4 of 37441 therefore matches neither
// meter, while 4673 (0x1241) and 336 (0x0150) match the first meter in any numeric form.
TEST_P(MeterTest, ComparesIdentifiersAsSigned16BitNumbers) {
  sim.addMeter();
  sim.addMeter(metersim::MeterImage(), 0x9241, 0x8150);  // identifiers of 0x8000 and above
  sim.start();

  // Builds an argument variant; VT_I2 goes through int32 so that values such as -28095 given as
  // double land in range, and BSTR variants must be cleared by the caller.
  const auto variant = [](com::VARTYPE vt, double number, const char* text = nullptr) {
    com::VARIANT v;
    com::VariantInit(&v);
    v.vt = vt;
    if (vt == com::VT_I2) v.iVal = static_cast<int16_t>(static_cast<int32_t>(number));
    if (vt == com::VT_I4) v.lVal = static_cast<int32_t>(number);
    if (vt == com::VT_R8) v.dblVal = number;
    if (vt == com::VT_BSTR) v.bstrVal = com::SysAllocString(text);
    return v;
  };
  const struct {
    const char* name;
    com::VARIANT vendor, product;
    bool found;
  } cases[] = {
      {"16-bit integers", variant(com::VT_I2, 0x1241), variant(com::VT_I2, 0x0150), true},
      {"32-bit integers", variant(com::VT_I4, 4673), variant(com::VT_I4, 336), true},
      {"floating", variant(com::VT_R8, 4673), variant(com::VT_R8, 336), true},
      {"numeric texts", variant(com::VT_BSTR, 0, "4673"), variant(com::VT_BSTR, 0, "336"), true},
      {"negative for 0x8000 and above", variant(com::VT_I2, -28095), variant(com::VT_I2, -32432), true},
      {"unsigned value above 0x8000", variant(com::VT_I4, 0x9241), variant(com::VT_I4, 0x8150), false},
      {"null vendor", variant(com::VT_NULL, 0), variant(com::VT_I2, 0x0150), false},
      {"empty vendor", variant(com::VT_EMPTY, 0), variant(com::VT_I2, 0x0150), false},
      {"other text", variant(com::VT_BSTR, 0, "Meter"), variant(com::VT_I2, 0x0150), false},
      {"wrong product", variant(com::VT_I2, 0x1241), variant(com::VT_I2, 0x0151), false},
  };
  // Each case is copied, and clearing the copy frees the BSTR that the array element holds; every
  // case is cleared exactly once, whether or not the open matched.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    Meter meter;
    EXPECT_EQ(meter.open(c.vendor, c.product), c.found);
    com::VariantClear(&c.vendor);
    com::VariantClear(&c.product);
  }
}

// The mouse is enumerated first, so the lengths seen after open must be the meter's own and not
// the first device's.
TEST_P(MeterTest, OpenLeavesTheMeterReportLengthsAndCloseReleasesThem) {
  sim.addMouse();
  sim.addMeter();
  sim.start();
  Meter meter;
  // Before any open, and again after close, the lengths are zero.
  EXPECT_EQ(meter.reportLengths(), lengths(0, 0));
  ASSERT_EQ(meter.open(), true);
  EXPECT_EQ(meter.reportLengths(), lengths(9, 2));
  EXPECT_EQ(meter.close(), com::S_OK);
  EXPECT_EQ(meter.reportLengths(), lengths(0, 0));
  EXPECT_FALSE(meter.deviceOpen());
  EXPECT_EQ(meter.close(), com::S_OK);  // a second close is harmless
}

TEST_P(MeterTest, ReadGivesTheEightDataBytesAsUpperCaseHexTexts) {
  sim.addMeter();
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);
  // The simulator queues the start marker and then one data packet; nothing is written first.
  sim.sendPackets({metersim::kStartMarker, Packet{0x05, 0x0A, 0x00, 0xFF, 0x10, 0x99, 0x7F, 0x80}});

  com::ScopedVariant result;
  // The raw interface call returns a one-dimensional BSTR array with bounds 0 to 7, one text per
  // data byte.
  ASSERT_EQ(meter->Readdevice(result.get()), com::S_OK);
  ASSERT_EQ(result->vt, com::VT_ARRAY | com::VT_BSTR);
  int32_t lower = -1, upper = -1;
  com::SafeArrayGetLBound(result->parray, 1, &lower);
  com::SafeArrayGetUBound(result->parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 7);
  EXPECT_EQ(com::textsOf(*result), (std::vector<std::string>{"FA", "5A", "F1", "F2", "FA", "5A", "F3", "F4"}));
  // The second packet comes back byte for byte as two upper-case hex digits: 0x0A is "0A" and 0xFF
  // is "FF".
  EXPECT_EQ(meter.read(), (std::vector<std::string>{"05", "0A", "00", "FF", "10", "99", "7F", "80"}));
}

TEST_P(MeterTest, StatusAndZoneExchangesArriveWhole) {
  // Memory type 5; zone 1 gets four readings and zone 2 gets one, which the status packet reports
  // as "04" and "01".
  metersim::MeterImage image(5);  // three zones of 30
  for (int i = 0; i < 4; ++i) image.addReading(1, {3, 5 + i, 14, 30, 125, 80, 72});
  image.addReading(2, {12, 25, 0, 5, 98, 60, 7});
  image.setFullMask(5);
  sim.addMeter(image);
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);

  ASSERT_EQ(meter.write({0x09}), com::S_OK);
  // A status answer is four 8-byte packets, 32 texts in all, starting with the start marker.
  const std::vector<std::string> status = meter.readTexts(4);
  // On a short answer, prints the last HRESULT to show why the read stopped.
  ASSERT_EQ(status.size(), 32u) << formatHResult(meter.lastResult);
  EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 8), hexTexts(metersim::kStartMarker));
  EXPECT_EQ(status[12], "01");  // zone 2 count
  EXPECT_EQ(status[13], "00");  // zone 3 count
  EXPECT_EQ(status[14], "05");  // full mask
  EXPECT_EQ(status[15], "04");  // zone 1 count
  EXPECT_EQ(status[22], "05");  // memory type

  // Command 0x01 dumps zone 2: the marker, its one record, 29 erased slots to fill the 30-slot
  // zone, then the end marker.
  ASSERT_EQ(meter.write({0x01}), com::S_OK);  // zone 2
  EXPECT_EQ(meter.read(), hexTexts(metersim::kStartMarker));
  EXPECT_EQ(meter.read(), hexTexts(metersim::encodeRecord({12, 25, 0, 5, 98, 60, 7})));
  for (int slot = 1; slot < 30; ++slot) EXPECT_EQ(meter.read(), hexTexts(metersim::kErasedRecord));
  EXPECT_EQ(meter.read(), hexTexts(metersim::kEndMarker));
  // Each command goes out as a report of a leading 0x00 byte followed by the command byte.
  EXPECT_EQ(sim.outputReports(), (std::vector<std::vector<uint8_t>>{{0x00, 0x09}, {0x00, 0x01}}));
}

TEST_P(MeterTest, AFreshOpenSeesNoReportsAnEarlierOneLeftUnread) {
  // Zone 1 count 42, which is 0x2A, so the status answer carries a value that a leftover record
  // could not imitate.
  metersim::MeterImage image(0);
  image.setCount(1, 42);
  sim.addMeter(image);
  sim.start();
  {
    Meter first;
    ASSERT_EQ(first.open(), true);
    ASSERT_EQ(first.write({0x00}), com::S_OK);
    // Only the first packet of the 0x00 answer is read before the Meter is destroyed.
    ASSERT_TRUE(first.read());  // 100 packets of the answer stay unread
  }
  // Gives the unread packets of the first answer time to arrive before the second open, so they
  // would be there to see if the open kept them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Meter second;
  ASSERT_EQ(second.open(), true);
  ASSERT_EQ(second.write({0x09}), com::S_OK);
  EXPECT_EQ(second.read(), hexTexts(metersim::kStartMarker));
  const auto data = second.read();
  ASSERT_TRUE(data);
  // Index 7 of the second packet is status byte 15 (8 + 7), the zone 1 count: 42 becomes "2A".
  EXPECT_EQ((*data)[7], "2A");  // status byte 15: zone 1 count
}

TEST_P(MeterTest, WriteTakesSenddataFromIndexZero) {
  sim.addMeter();
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);

  // Builds a one-dimensional array with the given lower bound; VT_I2 elements are stored as int16
  // so the element type, not the value, is what differs.
  const auto vector = [](com::VARTYPE vt, int32_t lower, std::vector<uint8_t> bytes) {
    com::SAFEARRAY* a = com::SafeArrayCreateVector(vt, lower, static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int32_t at = lower + static_cast<int32_t>(i);
      const int16_t wide = bytes[i];
      com::SafeArrayPutElement(a, &at, vt == com::VT_UI1 ? static_cast<const void*>(&bytes[i]) : &wide);
    }
    return a;
  };
  const struct {
    const char* name;
    com::SAFEARRAY* senddata;
    std::string result;
    int sentCommand;  // -1: nothing sent
  } cases[] = {
      {"one byte", vector(com::VT_UI1, 0, {0x09}), "0x00000000", 0x09},
      {"extra bytes ignored", vector(com::VT_UI1, 0, {0x02, 0x09, 0x09}), "0x00000000", 0x02},
      {"element 0 below a negative lower bound", vector(com::VT_UI1, -1, {0x77, 0x01}), "0x00000000", 0x01},
      {"empty", vector(com::VT_UI1, 0, {}), kError9, -1},
      {"indexed from 1", vector(com::VT_UI1, 1, {0x09}), kError9, -1},
      {"no array", nullptr, kError9, -1},
      {"not bytes", vector(com::VT_I2, 0, {0x09}), "0x800A000D", -1},
  };
  size_t expectedReports = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // `writeArray` takes the array's address, so a local copy of the pointer is passed and the
    // case's own pointer is the one destroyed.
    com::SAFEARRAY* senddata = c.senddata;
    EXPECT_EQ(formatHResult(meter.writeArray(&senddata)), c.result);
    com::SafeArrayDestroy(c.senddata);
    // Only the accepted cases add a report; each is awaited before its bytes are checked.
    if (c.sentCommand >= 0) {
      ++expectedReports;
      ASSERT_TRUE(sim.waitForOutputReports(expectedReports));
      EXPECT_EQ(sim.outputReports().back(), (std::vector<uint8_t>{0x00, static_cast<uint8_t>(c.sentCommand)}));
    }
  }
  // Give a wrongly sent report the time to arrive before counting.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The count must equal the accepted cases, so no refused case may have sent anything.
  EXPECT_EQ(sim.outputReports().size(), expectedReports);
}

TEST_P(MeterTest, TransfersWithoutAnOpenDeviceFailWithError9) {
  sim.addMouse();
  sim.addMeter();
  sim.start();
  // Read gives no value and leaves error 9 in `lastResult`, and write returns error 9 directly.
  const auto expectNoTransfer = [&](Meter& meter) {
    EXPECT_EQ(meter.read(), std::nullopt);
    EXPECT_EQ(formatHResult(meter.lastResult), kError9);
    EXPECT_EQ(formatHResult(meter.write({0x09})), kError9);
  };
  {
    SCOPED_TRACE("never opened");
    Meter meter;
    expectNoTransfer(meter);
    EXPECT_EQ(meter.close(), com::S_OK);
  }
  {
    SCOPED_TRACE("no meter found");
    Meter meter;
    // The ids of a product that no simulated device has, so the search fails.
    ASSERT_EQ(meter.open(0x1241, 0x0999), false);
    expectNoTransfer(meter);
  }
  {
    SCOPED_TRACE("closed");
    Meter meter;
    ASSERT_EQ(meter.open(), true);
    meter.close();
    expectNoTransfer(meter);
  }
  // None of the three states may reach the device.
  EXPECT_TRUE(sim.outputReports().empty());
}

TEST_P(MeterTest, ReleasingWithoutCloseAndReopeningLeakNothing) {
  sim.addKeyboard();
  sim.addMeter();
  sim.start();
  const int before = openFileCount();
  {
    Meter meter;
    ASSERT_EQ(meter.open(), true);
    // A second open on the same Meter gives back the first handle, so only one descriptor stays
    // open.
    ASSERT_EQ(meter.open(), true);  // the first open's handle is given back
    EXPECT_EQ(openFileCount(), before + 1);
  }
  // Destruction without close still releases the handle.
  EXPECT_EQ(openFileCount(), before);
}

TEST_P(MeterTest, ADeviceWhoseReportsCannotBeDescribedIsGivenBack) {
  // The meter's identity with a descriptor cut short inside a collection.
  sim.addDevice({"meter", 0x1241, 0x0150, {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75}, Node::Device});
  sim.start();
  const int before = openFileCount();
  Meter meter;
  // The open reports success because a matching device was found, yet the device is given back:
  // nothing is held open, the lengths stay zero, and a read fails with error 9.
  EXPECT_EQ(meter.open(), true);
  EXPECT_FALSE(meter.deviceOpen());
  EXPECT_EQ(meter.reportLengths(), lengths(0, 0));
  EXPECT_EQ(openFileCount(), before);
  EXPECT_EQ(meter.read(), std::nullopt);
  EXPECT_EQ(formatHResult(meter.lastResult), kError9);
  EXPECT_EQ(meter.close(), com::S_OK);
}

TEST_P(MeterTest, ASilentMeterFailsTheReadAfterFiveSecondsOrTheShorterTimeSet) {
  sim.addMeter();
  // After the one packet of the 0x09 answer, the simulated meter sends nothing more.
  sim.injectFault({Fault::Silence, 1, 0x09});  // the start marker, then nothing
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);
  ASSERT_EQ(meter.write({0x09}), com::S_OK);
  EXPECT_EQ(meter.read(), hexTexts(metersim::kStartMarker));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(meter.read(), std::nullopt);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(formatHResult(meter.lastResult), kTimeout);
  // The default wait is about five seconds, so the bounds allow scheduling slack on each side.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::milliseconds(7000));

  com::ComPtr<cuffport::ICuffportReadTimeout> timeout;
  ASSERT_EQ(meter->QueryInterface(cuffport::IID_ICuffportReadTimeout, timeout.putVoid()), com::S_OK);
  // The timeout lives on a second interface and is given in milliseconds, as the 250 to 1500
  // bounds below show.
  EXPECT_EQ(timeout->SetReadTimeout(300), com::S_OK);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(meter.read(), std::nullopt);
  waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(formatHResult(meter.lastResult), kTimeout);
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST_P(MeterTest, AMeterPulledOutMidAnswerFailsTheNextRead) {
  sim.addMeter();
  // The unplug comes after three packets of the 0x00 answer.
  sim.injectFault({Fault::Unplug, 3, 0x00});  // goes after the marker and two records
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);
  ASSERT_EQ(meter.write({0x00}), com::S_OK);
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(meter.read()) << "packet " << p;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(meter.read(), std::nullopt);
  EXPECT_EQ(formatHResult(meter.lastResult), kDeviceGone);
  // The loss of the device ends the read well inside the five-second timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(sim.unplugged());
  // After the device is lost, a write fails with the same error, while close still succeeds.
  EXPECT_EQ(formatHResult(meter.write({0x09})), kDeviceGone);
  EXPECT_EQ(meter.close(), com::S_OK);

  Meter later;
  // The node is gone, so a fresh search finds no meter.
  EXPECT_EQ(later.open(), false);
}

TEST_P(MeterTest, AMeterPulledOutDuringTheWaitEndsItAtOnce) {
  sim.addMeter();
  sim.start();
  Meter meter;
  ASSERT_EQ(meter.open(), true);
  // Unplugs from another thread 200 ms into a read that has nothing to wait for.
  std::thread puller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sim.unplug();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(meter.read(), std::nullopt);
  // Joins before the result is checked and before `sim` and `meter` go out of scope.
  puller.join();
  EXPECT_EQ(formatHResult(meter.lastResult), kDeviceGone);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace metertest
